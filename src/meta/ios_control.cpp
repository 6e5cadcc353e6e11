#include "meta/ios_control.h"

#include "engine/engine.h"

namespace meta {

void IOSControl::Awake() {
    if (instance && !instance.Is(this)) {
        engine().DestroyBehaviour(id());
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(node());
}

void IOSControl::OnDestroy() {
    if (instance.Is(this))
        instance = {};
}

void IOSControl::ShowMessage(const std::string& msg) {
    engine::Engine& e = engine();
    engine::Node* n = e.Get(textNoti);
    if (!n)
        return;
    if (n->text)
        n->text->text = msg;
    e.SetActive(textNoti, true);
    // A hide asked for by an earlier message must not cut this one short.
    e.tasks().Cancel(hideTask_);
    hideTask_ = e.tasks().AfterRealtime(node(), kShowSeconds, [this] { Hide(); });
}

void IOSControl::Hide() {
    engine().tasks().Cancel(hideTask_);
    hideTask_ = {};
    engine().SetActive(textNoti, false);
}

IOSControl* BuildIOSControl(engine::Engine& e) {
    engine::NodeId root = e.CreateNode("IOSControl");
    engine::NodeDef t;
    t.name = "textNoti";
    t.parent = root;
    t.active = false;
    t.position = {0, -440};
    t.size = {560, 80};
    t.image = engine::Image{};
    t.image->sprite = "ui/panel";
    t.image->color = {0.1f, 0.1f, 0.1f, 0.85f};
    t.image->raycastTarget = false;
    t.text = engine::Text{};
    t.text->fontSize = 32;
    t.text->color = {1, 1, 1, 1};
    engine::NodeId text = e.CreateNode(t);
    IOSControl* c = e.AddBehaviour<IOSControl>(root);
    if (c)
        c->textNoti = text;
    return c;
}

}  // namespace meta
