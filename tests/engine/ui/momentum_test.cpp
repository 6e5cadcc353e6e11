// Momentum: held it follows the finger, let go it slows by itself at any
// frame rate, stops below its small speed, and never passes its cap.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/momentum.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A fling of `perFrame` units a frame for a few frames, then let go.
engine::Momentum Flung(float perFrame, engine::MomentumDef def = {}) {
    engine::Momentum m(def);
    m.Grab();
    for (int i = 0; i < 5; ++i) {
        m.Drag(perFrame);
        EXPECT_FLOAT_EQ(m.Step(kFrame), perFrame) << "held, it moves with the finger";
    }
    m.Release();
    return m;
}

TEST(Momentum, ALetGoFlingKeepsNinetyFivePercentAFrameAndStopsBelowTheSmallSpeed) {
    engine::Momentum m = Flung(40);
    const float v0 = m.speed();
    EXPECT_GT(v0, 0.9f * 40 * 60);
    const float first = m.Step(kFrame);
    EXPECT_NEAR(first, v0 * kFrame, 1e-3);
    EXPECT_NEAR(m.speed(), v0 * 0.95f, 1e-2);
    int frames = 1;
    float travelled = first;
    while (m.moving() && frames < 10000) {
        travelled += m.Step(kFrame);
        ++frames;
    }
    // From ~2400 u/s down to 6 u/s at 5 % a frame: about 117 frames, not the
    // thousands a decay waited out to exactly zero would take.
    EXPECT_LT(frames, 200);
    EXPECT_EQ(m.speed(), 0);
    EXPECT_NEAR(travelled, v0 * kFrame / 0.05f, v0 * kFrame * 0.5f);
    EXPECT_EQ(m.Step(kFrame), 0);
}

TEST(Momentum, TheDistanceOfAFlingDoesNotDependOnTheFrameRate) {
    float distance[2] = {0, 0};
    const float dts[2] = {1.0f / 60, 1.0f / 30};
    for (int k = 0; k < 2; ++k) {
        engine::Momentum m;
        m.Kick(3000);
        for (int i = 0; i < 2000 && m.moving(); ++i)
            distance[k] += m.Step(dts[k]);
    }
    EXPECT_NEAR(distance[1], distance[0], distance[0] * 0.06f);
}

TEST(Momentum, SpeedIsCappedAndAFingerThatStoppedDoesNotFling) {
    engine::Momentum fast = Flung(5000, {.maxSpeed = 1200});
    EXPECT_FLOAT_EQ(fast.speed(), 1200);
    fast.Kick(1e6f);
    EXPECT_FLOAT_EQ(fast.speed(), 1200);

    engine::Momentum m;
    m.Grab();
    m.Drag(50);
    m.Step(kFrame);
    for (int i = 0; i < 8; ++i)
        m.Step(kFrame);  // held still
    m.Release();
    EXPECT_EQ(m.speed(), 0);
    EXPECT_FALSE(m.moving());
}

TEST(Momentum, TheReleaseFramesLastMoveIsAppliedAndAGrabStopsAFling) {
    engine::Momentum m;
    m.Grab();
    m.Drag(30);
    m.Step(kFrame);
    m.Drag(10);  // the finger's last move arrives in the frame of its release
    m.Release();
    EXPECT_FLOAT_EQ(m.Step(kFrame), 10);
    EXPECT_FALSE(m.held());
    EXPECT_GT(m.speed(), 0);
    m.Grab();
    EXPECT_EQ(m.speed(), 0);
    EXPECT_EQ(m.Step(kFrame), 0);
}

}  // namespace
