// Particle bursts: spawned at a node's world point, simulated in the root's
// space with deterministic random numbers.
#include "engine/engine.h"

#include <cmath>

#include "base/log.h"
#include "engine/detail/engine_parts.h"

namespace engine {

// ---- particles ------------------------------------------------------------------

namespace {
float NextRandom(uint32_t& s) {  // xorshift32, [0, 1)
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
}
}  // namespace

void Engine::PlayParticles(NodeId node) {
    Node* n = Get(node);
    if (!n)
        return;
    if (!n->particles) {
        base::log::Warning(
            "PlayParticles('{}'): the node has no emitter; set node->particles first", n->name);
        return;
    }
    ParticleEmitter& e = *n->particles;
    const ParticleBurstDef& d = e.def;
    Vec2 origin = LocalToWorld(node, {0, 0});
    Vec2 box{d.emitBox.x * d.sizeMultiplier.x, d.emitBox.y * d.sizeMultiplier.y};
    for (int i = 0; i < d.count; ++i) {
        Particle p;
        p.position =
            origin + Vec2{(NextRandom(seed_) - 0.5f) * box.x, (NextRandom(seed_) - 0.5f) * box.y};
        float a = (d.angle + (NextRandom(seed_) - 0.5f) * d.spread) * kDegToRad;
        float speed = Lerp(d.speedMin, d.speedMax, NextRandom(seed_));
        p.velocity = {std::cos(a) * speed, std::sin(a) * speed};
        p.lifetime = Lerp(d.lifetimeMin, d.lifetimeMax, NextRandom(seed_));
        p.color = d.colors.empty() ? Color{} : d.colors[static_cast<size_t>(i) % d.colors.size()];
        if (e.tintSet) {
            p.color.r = e.tint.r;
            p.color.g = e.tint.g;
            p.color.b = e.tint.b;
        }
        e.live.push_back(p);
    }
    if (std::find(emitting_.begin(), emitting_.end(), node) == emitting_.end())
        emitting_.push_back(node);
}

size_t Engine::LiveParticles(NodeId node) const {
    const Node* n = TryGet(node);
    return n && n->particles ? n->particles->live.size() : 0;
}

void Engine::UpdateParticles(float scaledDt, float unscaledDt) {
    for (size_t i = 0; i < emitting_.size();) {
        Node* n = TryGet(emitting_[i]);
        if (!n || !n->particles || n->particles->live.empty()) {
            emitting_[i] = emitting_.back();
            emitting_.pop_back();
            continue;
        }
        ParticleEmitter& e = *n->particles;
        float dt = e.def.unscaled ? unscaledDt : scaledDt;
        for (size_t k = 0; k < e.live.size();) {
            Particle& p = e.live[k];
            p.age += dt;
            if (p.age >= p.lifetime) {
                p = e.live.back();
                e.live.pop_back();
                continue;
            }
            p.velocity += e.def.gravity * dt;
            p.position += p.velocity * dt;
            ++k;
        }
        ++i;
    }
}

}  // namespace engine
