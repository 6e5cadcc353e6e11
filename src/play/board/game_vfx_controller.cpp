#include "play/board/game_vfx_controller.h"

#include "engine/engine.h"

namespace gameplay {

void GameVfxController::Build() {
    engine::Engine& e = engine();
    winVfx = node();
    auto emitter = [&](const char* name, float angle) {
        engine::NodeDef d;
        d.name = name;
        d.parent = node();
        engine::NodeId n = e.CreateNode(d);
        engine::ParticleEmitter em;
        em.def.count = 40;
        em.def.sprite = "fx/confetti";
        em.def.angle = angle;
        em.def.spread = 30;
        em.def.speedMin = 4;  // world units per second
        em.def.speedMax = 7;
        em.def.gravity = {0, -4};
        em.def.sizeStart = 0.12f;
        em.def.lifetimeMin = 1.2f;
        em.def.lifetimeMax = 2.0f;
        em.def.colors = {engine::Color{1, 0.85f, 0.3f, 1}, engine::Color{0.4f, 0.8f, 1, 1},
                         engine::Color{1, 0.45f, 0.6f, 1}, engine::Color{0.5f, 1, 0.5f, 1}};
        e.Get(n)->particles = em;
        return n;
    };
    confettiLeft = emitter("confettiLeft", 60);
    confettiRight = emitter("confettiRight", 120);
}

void GameVfxController::PlayWinVfx() {
    engine::Engine& e = engine();
    const engine::Camera& cam = e.camera();
    e.SetWorldPosition(confettiLeft, cam.ScreenToWorld({0, 0}));
    e.SetWorldPosition(confettiRight,
                       cam.ScreenToWorld({static_cast<float>(cam.ScreenWidth()), 0}));
    e.PlayParticles(confettiLeft);
    e.PlayParticles(confettiRight);
}

}  // namespace gameplay
