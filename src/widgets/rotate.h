#pragma once
// Spinners. The engine is flat: a turn about z is the node's rotation, and a
// turn about y (or x) is drawn as the picture seen edge-on as it turns, its
// width (height) scaled by the cosine of the angle, as an orthographic camera
// shows a flat picture turning in depth.
#include <array>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace meta {

// Turns about y at 100 degrees per second of game time, from the angles the
// object had when the scene started.
class Rotate : public engine::BehaviourOf<Rotate> {
  public:
    static constexpr float kDegreesPerSecond = 100.0f;
    std::array<float, 3> angle{0, 0, 0};  // x, y, z in degrees

    void Start() override;
    void Update(float dt) override;
    const char* TypeName() const override { return "Rotate"; }

  private:
    void Apply();
    engine::Vec2 baseScale_{1, 1};
};

// Turns 10 degrees about z every frame while active (a fixed step per frame).
class AutoRotate : public engine::BehaviourOf<AutoRotate> {
  public:
    static constexpr float kDegreesPerFrame = 10.0f;
    void Update(float dt) override;
    const char* TypeName() const override { return "AutoRotate"; }
};

}  // namespace meta
