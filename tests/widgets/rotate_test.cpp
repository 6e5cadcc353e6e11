#include "widgets/rotate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "widgets/show_effect.h"

namespace {

constexpr float kSpinFrame = 1.0f / 60.0f;

TEST(Spinners, RotateTurnsAboutYByTimeAndAutoRotateAboutZByFrame) {
    engine::Engine e;
    engine::NodeId coin = e.CreateNode("coin");
    e.SetRotation(coin, 30);
    e.SetLocalScale(coin, {2, 2});
    auto* r = e.AddBehaviour<meta::Rotate>(coin);
    engine::NodeId wheel = e.CreateNode("wheel");
    e.AddBehaviour<meta::AutoRotate>(wheel);
    e.Run(0.6f, kSpinFrame);
    EXPECT_NEAR(r->angle[1], 60.0f, 0.01f) << "100 degrees per second";
    EXPECT_NEAR(e.Rotation(coin), 30.0f, 1e-4f) << "the z angle it started with";
    EXPECT_NEAR(e.LocalScale(coin).x, 2 * std::cos(60.0f * 3.14159265f / 180), 1e-3f)
        << "seen edge-on as it turns";
    EXPECT_NEAR(e.LocalScale(coin).y, 2.0f, 1e-4f);
    EXPECT_NEAR(e.Rotation(wheel), 360.0f, 1e-3f) << "36 frames of 10 degrees";
    e.SetActive(wheel, false);
    e.Run(0.5f, kSpinFrame);
    EXPECT_NEAR(e.Rotation(wheel), 360.0f, 1e-3f) << "only while active";
}

TEST(Spinners, ShowEffect1PlaysItsEffect) {
    engine::Engine e;
    engine::NodeId fx = e.CreateNode("fx");
    e.Get(fx)->particles = engine::ParticleEmitter{};
    e.Get(fx)->particles->def.count = 7;
    auto* s = e.AddBehaviour<meta::ShowEffect>(e.CreateNode("screen"));
    s->particleSystemEffect = fx;
    s->ShowEffect1();
    EXPECT_EQ(e.LiveParticles(fx), 7u);
}

}  // namespace
