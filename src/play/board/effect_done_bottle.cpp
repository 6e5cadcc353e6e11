#include "play/board/effect_done_bottle.h"

#include <algorithm>

#include "engine/engine.h"

namespace gameplay {

namespace {

// The effect object stands at the tube's bottom; the bursts come out of the
// mouth, above the liquid, so nothing covers the layers.
constexpr float kMouthAbove = 450.0f;

engine::NodeId Emitter(engine::Engine& e, engine::NodeId parent, const char* name,
                       void (*describe)(engine::ParticleBurstDef&)) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    d.position = {0, kMouthAbove};
    engine::NodeId n = e.CreateNode(d);
    engine::ParticleEmitter em;
    describe(em.def);
    e.Get(n)->particles = em;
    return n;
}

// Confetti shot up out of the mouth, slowing and drifting down.
void Confetti(engine::ParticleBurstDef& d) {
    d.count = 26;
    d.sprite = "fx/confetti";
    d.angle = 90;
    d.spread = 70;
    d.speedMin = 380;
    d.speedMax = 720;
    d.gravity = {0, -520};
    d.lifetimeMin = 0.9f;
    d.lifetimeMax = 1.4f;
    d.sizeStart = 26;
    d.sizeEnd = 14;
    d.emitBox = {160, 10};
    d.colors = {engine::Color{1, 0.85f, 0.3f, 1}, engine::Color{0.4f, 0.8f, 1, 1},
                engine::Color{1, 0.45f, 0.6f, 1}, engine::Color{0.6f, 1, 0.5f, 1}};
}

// Sparkles in the tube's colour rising from the mouth and fading out.
void Sparkles(engine::ParticleBurstDef& d) {
    d.count = 16;
    d.sprite = "fx/spark";
    d.angle = 90;
    d.spread = 50;
    d.speedMin = 120;
    d.speedMax = 300;
    d.gravity = {0, 160};
    d.lifetimeMin = 0.6f;
    d.lifetimeMax = 1.0f;
    d.sizeStart = 40;
    d.sizeEnd = 0;
    d.emitBox = {180, 60};  // white by default: the tube's colour tints it
}

}  // namespace

EffectDoneBottle* EffectDoneBottle::Build(engine::Engine& e, engine::NodeId parent,
                                          engine::Vec2 position, engine::NodeId layer) {
    engine::NodeDef d;
    d.name = "EffectDoneBottle";
    d.parent = parent;
    d.position = position;
    engine::NodeId root = e.CreateNode(d);
    auto* fx = e.AddBehaviour<EffectDoneBottle>(root);
    fx->vfxConfetti = Emitter(e, root, "vfxConfetti", Confetti);
    fx->vfxConfettiColor = Emitter(e, root, "vfxConfettiColor", Sparkles);
    fx->vfxConfettiColors.push_back(fx->vfxConfettiColor);
    if (e.IsAlive(layer)) {
        // The same places on screen, in the layer's space (the bursts are
        // simulated in canvas units either way).
        std::vector<engine::Vec2> at;
        for (engine::NodeId n : {root, fx->vfxConfetti, fx->vfxConfettiColor})
            at.push_back(e.ScreenToSpace(e.SpaceOf(layer), e.NodeToScreen(n).Apply({0, 0})));
        e.SetParent(root, layer, false);
        e.SetLocalScale(root, {1, 1});
        e.SetWorldPosition(root, at[0]);
        e.SetWorldPosition(fx->vfxConfetti, at[1]);
        e.SetWorldPosition(fx->vfxConfettiColor, at[2]);
        e.SetAsLastSibling(root);
        fx->layer = layer;
    }
    return fx;
}

void EffectDoneBottle::Update(float) {
    // Screens shown after it (the win's dimming) go under it.
    engine::Engine& e = engine();
    if (!e.IsAlive(layer))
        return;
    const auto& siblings = e.Children(layer);
    const auto self = std::find(siblings.begin(), siblings.end(), node());
    const bool covered = std::any_of(
        self == siblings.end() ? self : self + 1, siblings.end(),
        [&e](engine::NodeId n) { return e.GetBehaviour<EffectDoneBottle>(n) == nullptr; });
    if (covered)
        e.SetAsLastSibling(node());
}

void EffectDoneBottle::ShowEffect(engine::Color color) {
    engine::Engine& e = engine();
    for (engine::NodeId n : vfxConfettiColors) {
        if (engine::Node* p = e.Get(n); p && p->particles) {
            p->particles->tintSet = true;
            p->particles->tint = engine::Color{color.r, color.g, color.b, p->particles->tint.a};
        }
    }
    e.PlayParticles(vfxConfetti);
    e.PlayParticles(vfxConfettiColor);
    engine::NodeId self = node();
    e.tasks().After(self, lifetime, [&e, self] { e.Destroy(self); });
}

void EffectDoneBottle::RemapRefs(engine::NodeRemap& r) {
    r(layer);
    r(vfxConfetti);
    r(vfxConfettiColor);
    r(vfxConfettiColors);
}

}  // namespace gameplay
