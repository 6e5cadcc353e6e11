#include "engine/ui/momentum.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {
constexpr float kFramesPerSecond = 60.0f;  // the rate keepPerFrame is authored for
}

Momentum::Momentum(MomentumDef def) : def_(def) {
    assert(def_.keepPerFrame >= 0 && def_.keepPerFrame < 1 &&
           "MomentumDef::keepPerFrame must be in 0..1 (1 would never slow down)");
    assert(def_.stopSpeed >= 0 && def_.maxSpeed > 0 && "MomentumDef speeds must be positive");
}

float Momentum::Cap(float v) const {
    return std::clamp(v, -def_.maxSpeed, def_.maxSpeed);
}

void Momentum::Grab() {
    held_ = true;
    speed_ = 0;
    pending_ = 0;
}

void Momentum::Drag(float delta) {
    held_ = true;  // a drag whose begin was not seen still holds
    pending_ += delta;
}

void Momentum::Release() {
    held_ = false;
}

void Momentum::Kick(float speed) {
    if (held_)
        return;  // the finger has it
    speed_ = Cap(speed_ + speed);
}

void Momentum::Stop() {
    held_ = false;
    speed_ = 0;
    pending_ = 0;
}

float Momentum::Step(float dt) {
    if (dt <= 0)
        return 0;
    if (held_ || pending_ != 0) {
        const float moved = pending_;
        pending_ = 0;
        // A finger that holds still for a frame brings the estimate down, so
        // a drag that stopped before the release does not fling.
        speed_ = Cap(speed_ + def_.follow * (moved / dt - speed_));
        if (std::fabs(speed_) < def_.stopSpeed)
            speed_ = 0;
        return moved;
    }
    if (speed_ == 0)
        return 0;
    const float moved = speed_ * dt;
    speed_ *= std::pow(def_.keepPerFrame, dt * kFramesPerSecond);
    if (std::fabs(speed_) < def_.stopSpeed)
        speed_ = 0;
    return moved;
}

}  // namespace engine
