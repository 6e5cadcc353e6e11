#include "gameplay/win_screen.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "gameplay/gameplay_manager.h"

namespace gameplay {

WinScreen* WinScreen::Build(engine::Engine& e, engine::NodeId canvas) {
    auto layout = e.layouts().Instantiate(e, "win_screen", canvas);
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    return Bind(e, *layout);
}

WinScreen* WinScreen::Bind(engine::Engine& e, const engine::LayoutInstance& layout) {
    engine::NodeId root, title, hint;
    engine::LayoutBinder bind(layout, "the win screen");
    bind.Node("WinScreen", root).Node("Title", title).Node("Hint", hint);
    if (auto ok = bind.Finish(); !ok.ok()) {
        e.layouts().ReportError(ok.error());
        return nullptr;
    }
    auto* w = e.AddBehaviour<WinScreen>(root);
    w->title = title;
    w->hint = hint;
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
