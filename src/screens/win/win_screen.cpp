#include "screens/win/win_screen.h"

#include <fmt/format.h>

#include "engine/button.h"
#include "engine/engine.h"
#include "play/session/gameplay_manager.h"

namespace gameplay {

namespace {

engine::NodeId Confetti(engine::Engine& e, engine::NodeId parent, const char* name, float angle,
                        engine::Vec2 corner) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    d.size = {0, 0};
    d.anchor = corner;  // a corner of the window (the confetti node spans it)
    engine::NodeId n = e.CreateNode(d);
    e.SetAnchoredPosition(n, {0, 0});
    engine::ParticleEmitter em;
    em.def.count = 60;
    em.def.sprite = "fx/confetti";
    em.def.angle = angle;
    em.def.spread = 35;
    em.def.speedMin = 700;  // canvas units per second
    em.def.speedMax = 1100;
    em.def.gravity = {0, -900};
    em.def.sizeStart = 22;
    em.def.sizeEnd = 14;
    em.def.lifetimeMin = 1.2f;
    em.def.lifetimeMax = 2.0f;
    em.def.colors = {engine::Color{1, 0.85f, 0.3f, 1}, engine::Color{0.4f, 0.8f, 1, 1},
                     engine::Color{1, 0.45f, 0.6f, 1}, engine::Color{0.5f, 1, 0.5f, 1}};
    e.Get(n)->particles = em;
    return n;
}

}  // namespace

WinScreen* WinScreen::Build(engine::Engine& e, engine::NodeId canvas,
                            engine::Ref<GameplayManager> controller) {
    auto layout = e.layouts().Instantiate(e, "win_screen", canvas);
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    return Bind(e, *layout, controller);
}

WinScreen* WinScreen::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                           engine::Ref<GameplayManager> controller) {
    engine::NodeId root, title, hint, panel, next, confetti;
    engine::LayoutBinder bind(layout, "the win screen");
    bind.Node("WinScreen", root)
        .Node("Title", title)
        .Node("Hint", hint)
        .Node("Panel", panel)
        .Node("btnNext", next)
        .Node("winConfetti", confetti);
    if (!bind.FinishOrReport(e.layouts())) {
        return nullptr;
    }
    auto* w = e.AddBehaviour<WinScreen>(root);
    w->title = title;
    w->hint = hint;
    w->panel = panel;
    w->btnNext = next;
    // From the window's bottom corners, towards its middle.
    w->confettiLeft = Confetti(e, confetti, "confettiLeft", 65, {0, 0});
    w->confettiRight = Confetti(e, confetti, "confettiRight", 115, {1, 0});
    if (auto* b = e.GetBehaviour<engine::Button>(next)) {
        b->onClick = [controller] {
            if (GameplayManager* g = controller.Get())
                g->Next();
        };
    }
    return w;
}

void WinScreen::Show(int levelNumber) {
    engine::Engine& e = engine();
    if (engine::Node* t = e.Get(title))
        t->text->text = fmt::format("Level {} complete!", levelNumber);
    e.SetActive(node(), true);
    e.SetAsLastSibling(node());
    e.SetActive(panel, false);
    if (auto* b = e.GetBehaviour<engine::Button>(btnNext))
        b->interactable = false;
    e.PlayParticles(confettiLeft);
    e.PlayParticles(confettiRight);
    audioWin.Play(e.audio());
    const engine::NodeId p = panel, next = btnNext;
    e.tasks().After(node(), kCelebration, [&e, p, next] {
        e.SetActive(p, true);
        e.PlayClip(p, "popupin", {{}, [&e, next] {
                                      if (auto* b = e.GetBehaviour<engine::Button>(next))
                                          b->interactable = true;
                                  }});
    });
}

void WinScreen::Hide() {
    engine().tasks().CancelOwned(node());
    engine().SetActive(node(), false);
}

bool WinScreen::shown() const {
    return engine().ActiveInHierarchy(node());
}

bool WinScreen::nextReady() const {
    auto* b = engine().GetBehaviour<engine::Button>(btnNext);
    return shown() && engine().ActiveInHierarchy(btnNext) && b != nullptr && b->IsInteractable();
}

engine::NodeId WinScreen::overlayLayer() const {
    return engine().Parent(node());
}

}  // namespace gameplay
