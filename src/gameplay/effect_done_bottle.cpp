#include "gameplay/effect_done_bottle.h"

#include "engine/engine.h"

namespace gameplay {

namespace {

engine::NodeId Emitter(engine::Engine& e, engine::NodeId parent, const char* name,
                       const char* sprite, int count) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    engine::NodeId n = e.CreateNode(d);
    engine::ParticleEmitter em;
    em.def.count = count;
    em.def.sprite = sprite;
    em.def.angle = 90;
    em.def.spread = 100;
    em.def.speedMin = 300;
    em.def.speedMax = 700;
    em.def.gravity = {0, -900};
    em.def.colors = {engine::Color{1, 0.85f, 0.3f, 1}, engine::Color{0.4f, 0.8f, 1, 1},
                     engine::Color{1, 0.45f, 0.6f, 1}};
    e.Get(n)->particles = em;
    return n;
}

}  // namespace

EffectDoneBottle* EffectDoneBottle::Build(engine::Engine& e, engine::NodeId parent,
                                          engine::Vec2 position) {
    engine::NodeDef d;
    d.name = "EffectDoneBottle";
    d.parent = parent;
    d.position = position;
    engine::NodeId root = e.CreateNode(d);
    auto* fx = e.AddBehaviour<EffectDoneBottle>(root);
    fx->vfxConfetti = Emitter(e, root, "vfxConfetti", "fx/confetti", 24);
    fx->vfxConfettiColor = Emitter(e, root, "vfxConfettiColor", "fx/spark", 16);
    fx->vfxConfettiColors.push_back(fx->vfxConfettiColor);
    return fx;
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
    r(vfxConfetti);
    r(vfxConfettiColor);
    r(vfxConfettiColors);
}

}  // namespace gameplay
