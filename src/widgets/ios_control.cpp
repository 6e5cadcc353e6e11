#include "widgets/ios_control.h"

#include "engine/engine.h"

namespace meta {

void IOSControl::ShowMessage(const std::string& msg, float seconds) {
    engine::Engine& e = engine();
    engine::Node* n = e.Get(textNoti);
    if (!n)
        return;
    if (n->text)
        n->text->text = msg;
    e.SetActive(textNoti, true);
    e.SetActive(e.Parent(textNoti), true);  // its panel
    // A hide asked for by an earlier message must not cut this one short.
    e.tasks().Cancel(hideTask_);
    hideTask_ = e.tasks().AfterRealtime(node(), seconds, [this] { Hide(); });
}

void IOSControl::Hide() {
    engine().tasks().Cancel(hideTask_);
    hideTask_ = {};
    engine().SetActive(textNoti, false);
    engine().SetActive(engine().Parent(textNoti), false);
}

IOSControl* BuildIOSControl(engine::Engine& e) {
    engine::NodeId root = e.CreateNode("IOSControl");
    // A panel with the text inset in it: a two-line message wraps inside
    // margins instead of running to the panel's edges.
    engine::NodeDef p;
    p.name = "panelNoti";
    p.parent = root;
    p.active = false;
    p.position = {0, -430};
    p.size = {640, 100};
    p.image = engine::Image{};
    p.image->sprite = "ui/panel";
    p.image->color = {0.1f, 0.1f, 0.1f, 0.85f};
    p.image->raycastTarget = false;
    engine::NodeId panel = e.CreateNode(p);
    engine::NodeDef t;
    t.name = "textNoti";
    t.parent = panel;
    t.size = {592, 84};
    t.text = engine::Text{};
    t.text->fontSize = 28;
    t.text->color = {1, 1, 1, 1};
    engine::NodeId text = e.CreateNode(t);
    IOSControl* c = e.AddBehaviour<IOSControl>(root);
    if (c)
        c->textNoti = text;
    return c;
}

}  // namespace meta
