#include "widgets/rotate.h"

#include <cmath>

#include "engine/engine.h"

namespace meta {

namespace {
constexpr float kRadians = 3.14159265358979f / 180.0f;
}

void Rotate::Start() {
    engine::Engine& e = engine();
    baseScale_ = e.LocalScale(node());
    angle = {0, 0, e.Rotation(node())};
}

void Rotate::Update(float dt) {
    angle[1] += kDegreesPerSecond * dt;
    Apply();
}

void Rotate::Apply() {
    engine::Engine& e = engine();
    e.SetRotation(node(), angle[2]);
    e.SetLocalScale(node(), {baseScale_.x * std::cos(angle[1] * kRadians),
                             baseScale_.y * std::cos(angle[0] * kRadians)});
}

void AutoRotate::Update(float) {
    engine::Engine& e = engine();
    e.SetRotation(node(), e.Rotation(node()) + kDegreesPerFrame);
}

}  // namespace meta
