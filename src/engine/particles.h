#pragma once
// Particle bursts described as data and simulated by the engine (so tests can
// count and follow them); the renderer only draws what is alive.
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/math.h"

namespace engine {

struct ParticleBurstDef {
    int count = 20;
    std::vector<Color> colors{Color{}};  // each particle takes one, in turn
    float speedMin = 200.0f;             // units per second, in the root's space
    float speedMax = 400.0f;
    float angle = 90.0f;    // mean direction, degrees (90 = up)
    float spread = 360.0f;  // full width of the cone of directions, degrees
    Vec2 gravity{0.0f, -600.0f};
    float lifetimeMin = 0.6f;
    float lifetimeMax = 1.0f;
    float sizeStart = 16.0f;
    float sizeEnd = 0.0f;
    Vec2 emitBox{0.0f, 0.0f};         // particles start anywhere in this box around the node
    Vec2 sizeMultiplier{1.0f, 1.0f};  // stretches the emit box (a border effect sizes it)
    std::string sprite;
    bool unscaled = false;  // simulate in real time (ignores the time scale)
};

struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    Color color;
};

struct ParticleEmitter {
    ParticleBurstDef def;
    std::vector<Particle> live;
    bool tintSet = false;
    Color tint;  // replaces the red, green and blue of every colour when set
};

inline void to_json(base::Json& j, const Vec2& v) {
    j = base::Json::array({v.x, v.y});
}
inline void from_json(const base::Json& j, Vec2& v) {
    v.x = j.at(0).get<float>();
    v.y = j.at(1).get<float>();
}
inline void to_json(base::Json& j, const Color& c) {
    j = base::Json::array({c.r, c.g, c.b, c.a});
}
inline void from_json(const base::Json& j, Color& c) {
    c.r = j.at(0).get<float>();
    c.g = j.at(1).get<float>();
    c.b = j.at(2).get<float>();
    c.a = j.size() > 3 ? j.at(3).get<float>() : 1.0f;
}
WATERSORT_JSON_RECORD(ParticleBurstDef, count, colors, speedMin, speedMax, angle, spread, gravity,
                      lifetimeMin, lifetimeMax, sizeStart, sizeEnd, emitBox, sizeMultiplier, sprite,
                      unscaled)

}  // namespace engine
