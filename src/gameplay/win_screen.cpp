#include "gameplay/win_screen.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "gameplay/gameplay_manager.h"

namespace gameplay {

WinScreen* WinScreen::Build(engine::Engine& e, engine::NodeId canvas) {
    engine::NodeDef d;
    d.name = "WinScreen";
    d.parent = canvas;
    d.active = false;
    d.size = {4000, 4000};
    d.image = engine::Image{};
    d.image->color = {0, 0, 0, 0.55f};
    engine::NodeId root = e.CreateNode(d);
    auto* w = e.AddBehaviour<WinScreen>(root);

    engine::NodeDef panel;
    panel.name = "Panel";
    panel.parent = root;
    panel.size = {560, 360};
    panel.image = engine::Image{};
    panel.image->sprite = "ui/panel";
    panel.image->raycastTarget = false;
    engine::NodeId p = e.CreateNode(panel);

    engine::NodeDef t;
    t.name = "Title";
    t.parent = p;
    t.position = {0, 60};
    t.size = {520, 120};
    t.text = engine::Text{};
    t.text->fontSize = 56;
    w->title = e.CreateNode(t);

    engine::NodeDef h = t;
    h.name = "Hint";
    h.position = {0, -80};
    h.text->fontSize = 36;
    h.text->text = "Tap to continue";
    w->hint = e.CreateNode(h);
    return w;
}

void WinScreen::Show(int levelNumber) {
    engine::Engine& e = engine();
    if (engine::Node* t = e.Get(title))
        t->text->text = fmt::format("Level {} complete!", levelNumber);
    e.SetActive(node(), true);
    e.SetAsLastSibling(node());
}

void WinScreen::Hide() {
    engine().SetActive(node(), false);
}

bool WinScreen::shown() const {
    return engine().ActiveInHierarchy(node());
}

void WinScreen::OnPointerClick(const engine::PointerEvent&) {
    if (GameplayManager::instance)
        GameplayManager::instance->Next();
}

}  // namespace gameplay
