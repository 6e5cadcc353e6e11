// The widget kinds of layout files and their settings.
#include "engine/detail/layout_widgets.h"

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/list_view.h"
#include "engine/ui/popup.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/text_input.h"
#include "engine/ui/toggle.h"

namespace engine::detail {
namespace {

using base::Json;

struct Attach {
    Engine& e;
    const LayoutInstance& inst;
    const PendingWidget& w;
    std::string error;

    bool Fail(const std::string& what) {
        if (error.empty())
            error = inst.file + ": node \"" + w.name + "\": " + what;
        return false;
    }
    // A node named by the widget's `key` (required or not).
    bool Ref(const char* key, NodeId& out, bool required) {
        const Json& j = *w.json;
        if (!j.contains(key)) {
            if (required)
                return Fail(std::string("the widget needs \"") + key + "\" (a node name)");
            return true;
        }
        if (!j[key].is_string())
            return Fail(std::string("\"") + key + "\" must be a node name");
        const std::string name = j[key].get<std::string>();
        out = inst.Find(name);
        if (!out)
            return Fail(std::string("\"") + key + "\" names node \"" + name +
                        "\", which the layout lacks");
        return true;
    }
    bool Picture(const char* key, std::string& out) {
        const Json& j = *w.json;
        if (!j.contains(key))
            return true;
        if (!j[key].is_string())
            return Fail(std::string("\"") + key + "\" must be a picture name");
        out = j[key].get<std::string>();
        if (e.sprites().size() > 0 && !e.sprites().Size(out))
            return Fail("names picture \"" + out + "\", which does not exist");
        return true;
    }
    std::string Clip(const char* use, const char* fallback) const {
        const Json* node = inst.Json(w.name);
        if (node && node->contains("clips") && (*node)["clips"].contains(use))
            return (*node)["clips"][use].get<std::string>();
        return fallback;
    }

    bool Run() {
        const Json& j = *w.json;
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            return Fail("\"widget\" needs a \"type\"");
        const std::string type = j["type"].get<std::string>();
        try {
            if (type == "button") {
                auto* b = e.AddBehaviour<Button>(w.node);
                b->interactable = j.value("interactable", true);
                b->clickSound = j.value("sound", b->clickSound);
                return Picture("pressed", b->pressedSprite) &&
                       Picture("disabled", b->disabledSprite);
            }
            if (type == "toggle") {
                auto* t = e.AddBehaviour<Toggle>(w.node);
                t->isOn = j.value("isOn", false);
                t->clickSound = j.value("sound", t->clickSound);
                return Ref("graphic", t->graphic, false);
            }
            if (type == "dropdown") {
                auto* d = e.AddBehaviour<Dropdown>(w.node);
                d->options = j.value("options", std::vector<std::string>{});
                d->value = j.value("value", 0);
                d->rowHeight = j.value("rowHeight", 0.0f);
                return Ref("caption", d->captionText, true) && Ref("list", d->list, true) &&
                       Ref("item", d->itemTemplate, true);
            }
            if (type == "textInput") {
                auto* t = e.AddBehaviour<TextInput>(w.node);
                t->text = j.value("text", std::string());
                t->characterLimit = j.value("limit", 0);
                return Ref("textNode", t->textNode, true) &&
                       Ref("placeholder", t->placeholder, false) &&
                       Ref("caret", t->caretNode, false) &&
                       Ref("selection", t->selectionNode, false);
            }
            if (type == "grid") {
                auto* g = e.AddBehaviour<GridLayout>(w.node);
                if (j.contains("cell") && !ReadVec2(j["cell"], g->cellSize))
                    return Fail("\"cell\" must be [w, h]");
                if (j.contains("spacing") && !ReadVec2(j["spacing"], g->spacing))
                    return Fail("\"spacing\" must be [x, y]");
                g->columns = j.value("columns", 0);
                g->paddingTop = j.value("paddingTop", 0.0f);
                return true;
            }
            if (type == "scroll") {
                auto* s = e.AddBehaviour<ScrollArea>(w.node);
                s->paging = j.value("paging", true);
                s->pageWidth = j.value("pageWidth", 0.0f);
                s->pageCount = j.value("pages", 0);
                return Ref("content", s->content, true);
            }
            if (type == "list") {
                auto* l = e.AddBehaviour<ListView>(w.node);
                l->rowHeight = j.value("rowHeight", 0.0f);
                l->spacing = j.value("spacing", 0.0f);
                return Ref("row", l->rowTemplate, true);
            }
            if (type == "popup") {
                auto* p = e.AddBehaviour<Popup>(w.node);
                p->clipIn = Clip("in", "popupin");
                p->clipOut = Clip("out", "popupout");
                p->clickSound = j.value("sound", p->clickSound);
                return Ref("anim", p->anim, false) && Ref("blocker", p->blocker, false);
            }
        } catch (const std::exception& ex) {
            return Fail(std::string("bad widget setting: ") + ex.what());
        }
        return Fail("unknown widget type \"" + type +
                    "\" (button, toggle, dropdown, textInput, grid, scroll, list, popup)");
    }
};

}  // namespace

std::string AttachWidgets(Engine& e, const LayoutInstance& inst,
                          const std::vector<PendingWidget>& widgets) {
    for (const PendingWidget& w : widgets) {
        Attach a{e, inst, w, {}};
        if (!a.Run())
            return a.error;
    }
    return {};
}

}  // namespace engine::detail
