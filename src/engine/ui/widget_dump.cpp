#include "engine/ui/widget_dump.h"

#include <cmath>

#include "base/json.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/list_view.h"
#include "engine/ui/popup.h"
#include "engine/ui/reach.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/text_input.h"
#include "engine/ui/toggle.h"

namespace engine {

const char* WidgetKind(const Engine& e, NodeId node) {
    if (e.GetBehaviour<Button>(node))
        return "button";
    if (e.GetBehaviour<Toggle>(node))
        return "toggle";
    if (e.GetBehaviour<Dropdown>(node))
        return "dropdown";
    if (e.GetBehaviour<TextInput>(node))
        return "textInput";
    if (e.GetBehaviour<ScrollArea>(node))
        return "scroll";
    if (e.GetBehaviour<ListView>(node))
        return "list";
    if (e.GetBehaviour<Popup>(node))
        return "popup";
    return nullptr;
}

namespace {

// Tenths of a pixel: enough to compare, short to read.
double Round(float v) {
    return std::round(static_cast<double>(v) * 10.0) / 10.0;
}

struct Dumper {
    const Engine& e;
    base::Json& list;
    NodeId templates;

    void Visit(NodeId id, bool shown, bool interactable) {
        const Node* n = e.TryGet(id);
        if (!n || n->pendingDestroy() || id == templates)
            return;
        shown = shown && n->activeSelf();
        interactable = interactable && n->interactable;
        const char* kind = WidgetKind(e, id);
        const bool filled = n->image && n->image->fillMethod != FillMethod::None;
        if (kind || n->text || filled) {
            base::Json w;
            w["name"] = n->name;
            w["type"] = kind ? kind : n->text ? "text" : "image";
            w["active"] = shown;
            bool own = true;
            if (const Button* b = e.GetBehaviour<Button>(id))
                own = b->interactable;
            else if (const Toggle* t = e.GetBehaviour<Toggle>(id))
                own = t->interactable;
            w["interactable"] = interactable && own;
            const Node* tn = e.TryGet(n->text ? id : kind ? TextNodeOf(e, id) : NodeId{});
            if (const TextInput* in = e.GetBehaviour<TextInput>(id))
                w["text"] = in->text;
            else if (tn && tn->text)
                w["text"] = StripRichText(tn->text->text);
            if (const Toggle* t = e.GetBehaviour<Toggle>(id))
                w["isOn"] = t->isOn;
            if (const Dropdown* d = e.GetBehaviour<Dropdown>(id))
                w["value"] = d->value;
            if (filled)
                w["fill"] = n->image->fillAmount;
            // Where it is in the window, and for a widget whether a finger reaches it.
            const Reach r = ReachOf(e, id);
            const WindowRect wr = ToWindow(e, r.rect);
            w["rect"] = {Round(wr.x), Round(wr.y), Round(wr.w), Round(wr.h)};
            w["onScreen"] = r.onScreen;
            if (kind) {
                w["reachable"] = r.reachable;
                if (const Node* c = e.TryGet(r.cover); c && !r.reachable)
                    w["cover"] = c->name;
            }
            list.push_back(std::move(w));
        }
        for (NodeId c : n->children())
            Visit(c, shown, interactable);
    }
};

}  // namespace

std::string DumpWidgetsLine(const Engine& e) {
    base::Json out;
    out["widgets"] = base::Json::array();
    // TemplateRoot() creates on demand; a const walk only skips the live one.
    NodeId templates;
    for (NodeId r : e.Roots()) {
        const Node* n = e.TryGet(r);
        if (n && !n->activeSelf() && n->name == "[Templates]")
            templates = r;
    }
    Dumper d{e, out["widgets"], templates};
    for (bool world : {true, false}) {
        for (NodeId r : e.Roots()) {
            const Node* n = e.TryGet(r);
            if (n && (n->space == Space::World) == world)
                d.Visit(r, true, true);
        }
    }
    return out.dump();
}

}  // namespace engine
