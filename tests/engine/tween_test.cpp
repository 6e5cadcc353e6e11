/*
 * Checks that tweens move node properties to the right values at the right times. A tween is
 * started through the engine's tweens(), optionally shaped by chained calls for ease, delay or
 * completion, and then advanced by Step along with everything else. Step sizes are chosen as
 * simple fractions of the durations, so the expected values can be worked out by hand. Sequences,
 * killing, time scale and moves in other coordinate spaces are covered on the same pattern.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

using engine::Ease;
using engine::Engine;
using engine::EngineDef;
using engine::NodeDef;
using engine::NodeId;
using engine::Vec2;

// Gives each test a fresh engine and one node. The node has an image because Fade and Fill act on
// one, and e must stay declared before node, whose initialiser uses it.
class TweenTest : public ::testing::Test {
  protected:
    Engine e;
    NodeId node = e.CreateNode(NodeDef{.name = "n", .image = engine::Image{}});
};

TEST_F(TweenTest, ReachesEndValuesAfterDuration) {
    // One row per kind of tween: start launches it, read fetches the one property it should
    // change, and expected is the end value.
    struct Case {
        const char* name;
        std::function<engine::TweenRef(Engine&, NodeId)> start;
        std::function<float(Engine&, NodeId)> read;
        float expected;
    };
    const Case cases[] = {
        {"move x",
         [](Engine& e, NodeId n) {
             // Moves both axes, though this row reads x alone; the next row covers y.
             return e.tweens().MoveLocal(n, {50, -20}, 0.5f);
         },
         [](Engine& e, NodeId n) { return e.LocalPosition(n).x; }, 50},
        {"move y", [](Engine& e, NodeId n) { return e.tweens().MoveLocalY(n, 100, 0.5f); },
         [](Engine& e, NodeId n) { return e.LocalPosition(n).y; }, 100},
        {"rotate", [](Engine& e, NodeId n) { return e.tweens().Rotate(n, -75, 0.5f); },
         [](Engine& e, NodeId n) { return e.Rotation(n); }, -75},
        {"scale", [](Engine& e, NodeId n) { return e.tweens().Scale(n, 2.0f, 0.5f); },
         [](Engine& e, NodeId n) { return e.LocalScale(n).y; }, 2},
        {"fade", [](Engine& e, NodeId n) { return e.tweens().Fade(n, 0.25f, 0.5f); },
         [](Engine& e, NodeId n) { return e.Get(n)->image->color.a; }, 0.25f},
        {"fill", [](Engine& e, NodeId n) { return e.tweens().Fill(n, 0.4f, 0.5f); },
         [](Engine& e, NodeId n) { return e.Get(n)->image->fillAmount; }, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets its own engine, so a tween or value left by one cannot affect the next.
        Engine local;
        NodeId n = local.CreateNode(NodeDef{.name = "n", .image = engine::Image{}});
        bool done = false;
        c.start(local, n).OnComplete([&] { done = true; });
        // Four steps reach 0.4 s of 0.5 s, where the tween must be neither done nor at its end
        // value. The fifth step finishes it.
        for (int i = 0; i < 4; ++i)
            local.Step(0.1f);
        EXPECT_FALSE(done);
        EXPECT_NE(c.read(local, n), c.expected);
        local.Step(0.1f);
        EXPECT_TRUE(done);
        EXPECT_FLOAT_EQ(c.read(local, n), c.expected);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndNamedEaseApplies) {
    auto t = e.tweens().MoveLocalX(node, 100, 1.0f);
    EXPECT_EQ(e.tweens().Info(t.id()).ease, Ease::OutQuad);
    NodeId other = e.CreateNode("o");
    e.tweens().MoveLocalX(other, 100, 1.0f).SetEase(Ease::Linear);
    e.Step(0.5f);
    EXPECT_NEAR(e.LocalPosition(node).x, 75.0f, 1e-3);  // 1 - (1 - 0.5)^2
    EXPECT_NEAR(e.LocalPosition(other).x, 50.0f, 1e-3);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Relies on the enum values being consecutive with InOutBounce last; a curve added after it
    // would not be tested.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto ease = static_cast<Ease>(i);
        EXPECT_FLOAT_EQ(engine::Evaluate(ease, 0.0f), 0.0f) << i;
        EXPECT_NEAR(engine::Evaluate(ease, 1.0f), 1.0f, 1e-6) << i;
    }
    EXPECT_EQ(engine::ParseEase("InOutCubic"), Ease::InOutCubic);
    EXPECT_FALSE(engine::ParseEase("Wobbly").has_value());
}

TEST_F(TweenTest, DelayHoldsTheStartValueWhichIsReadWhenTheTweenBegins) {
    // The delay ends with the third step. The fourth is halfway through the 0.2 s move, so x is 4
    // + (10 - 4) / 2 = 7; a start value read at creation would give 5.
    auto t = e.tweens().MoveLocalX(node, 10, 0.2f).SetEase(Ease::Linear).SetDelay(0.3f);
    EXPECT_FLOAT_EQ(e.tweens().Info(t.id()).delay, 0.3f);
    e.Step(0.1f);
    e.SetLocalPosition(node, {4, 0});  // moved during the delay: the tween starts from here
    e.Step(0.1f);
    e.Step(0.1f);
    EXPECT_FLOAT_EQ(e.LocalPosition(node).x, 4.0f);
    e.Step(0.1f);
    EXPECT_NEAR(e.LocalPosition(node).x, 7.0f, 1e-4);
    e.Step(0.1f);
    EXPECT_FLOAT_EQ(e.LocalPosition(node).x, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, SequenceRunsAppendJoinIntervalAndCallbacksInOrder) {
    std::vector<std::string> log;
    NodeId b = e.CreateNode("b");
    auto seq = e.tweens().Sequence(node);
    // The timeline is: move from 0 to 0.3 s with the scale joined at its start, interval to 0.5,
    // callback at 0.5, rotation from 0.5 to 0.6. Join adds no length here because the scale is
    // shorter than the move.
    seq.Append(e.tweens().MoveLocalX(node, 10, 0.3f).OnComplete([&] { log.push_back("move"); }))
        .Join(e.tweens().Scale(b, 3.0f, 0.2f))
        .AppendInterval(0.2f)
        .AppendCallback([&] { log.push_back("cb"); })
        .Append(e.tweens().Rotate(node, 90, 0.1f))
        .OnComplete([&] { log.push_back("seq"); });
    EXPECT_NEAR(seq.Duration(), 0.6f, 1e-6);
    e.Step(0.2f);
    EXPECT_FLOAT_EQ(e.LocalScale(b).x, 3.0f);  // joined: ran alongside the move
    e.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"move"}));
    e.Step(0.1f);
    EXPECT_EQ(log.size(), 1u);  // inside the interval
    e.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"move", "cb"}));
    // The callback has run at 0.5 s, but the rotation starting at that same moment has not turned
    // the node yet.
    EXPECT_FLOAT_EQ(e.Rotation(node), 0.0f);
    e.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"move", "cb", "seq"}));
    EXPECT_FLOAT_EQ(e.Rotation(node), 90.0f);
    EXPECT_EQ(e.tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, KillStopsOrCompletesTheTweensOfANode) {
    bool completed = false;
    e.tweens().MoveLocalX(node, 100, 1.0f).OnComplete([&] { completed = true; });
    e.tweens().Fade(node, 0.0f, 1.0f);
    e.Step(0.5f);
    float x = e.LocalPosition(node).x;
    // Kill returns how many tweens it stopped, here the move and the fade. Without complete, the
    // node stays where it was and OnComplete is not called.
    EXPECT_EQ(e.tweens().Kill(node), 2);
    e.Step(1.0f);
    EXPECT_FLOAT_EQ(e.LocalPosition(node).x, x);
    EXPECT_FALSE(completed);

    e.tweens().MoveLocalX(node, -5, 1.0f).OnComplete([&] { completed = true; });
    EXPECT_TRUE(e.tweens().IsTweening(node));
    // With complete set, the end value is applied and OnComplete runs before Kill returns, so no
    // step is needed.
    e.tweens().Kill(node, /*complete=*/true);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(e.LocalPosition(node).x, -5.0f);
    EXPECT_FALSE(e.tweens().IsTweening(node));
}

TEST_F(TweenTest, KillFromInsideACompletionActionIsSafe) {
    int calls = 0;
    // The action kills the node's tweens while its own tween is finishing, then starts a new one
    // on the same node. That new tween must survive and finish in the second step, giving two
    // calls and x at 2.
    e.tweens().MoveLocalX(node, 1, 0.1f).OnComplete([&] {
        ++calls;
        e.tweens().Kill(node);
        e.tweens().MoveLocalX(node, 2, 0.1f).OnComplete([&] { ++calls; });
    });
    e.Step(0.1f);
    e.Step(0.1f);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(e.LocalPosition(node).x, 2.0f);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
    NodeId other = e.CreateNode("o");
    e.tweens().MoveLocalX(node, 1, 1.0f).SetEase(Ease::Linear);
    e.tweens().MoveLocalX(other, 1, 1.0f).SetEase(Ease::Linear).SetUnscaled();
    e.SetTimeScale(0.5f);
    // One step of 1 s at half scale is 0.5 s for the scaled tween, which gets halfway, and the
    // full second for the unscaled one.
    e.Step(1.0f);
    EXPECT_NEAR(e.LocalPosition(node).x, 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(e.LocalPosition(other).x, 1.0f);
}

TEST_F(TweenTest, ValueTweenDrivesASetter) {
    float v = 0;
    // Halfway through with a linear ease the setter receives 2 + (4 - 2) / 2 = 3.
    e.tweens().Value(node, 2, 4, 0.5f, [&](float x) { v = x; }).SetEase(Ease::Linear);
    e.Step(0.25f);
    EXPECT_NEAR(v, 3.0f, 1e-5);
    e.Step(0.25f);
    EXPECT_FLOAT_EQ(v, 4.0f);
}

}  // namespace

namespace {

TEST(TweenSpaces, WorldAndAnchoredMovesLandUnderATransformedParent) {
    // The parent is moved, turned and scaled at once, so a target written straight into the local
    // position would land in the wrong place.
    engine::Engine e;
    NodeId parent = e.CreateNode(engine::NodeDef{
        .name = "p", .position = {50, 50}, .rotation = 90, .scale = {2, 2}, .size = {400, 200}});
    NodeId a = e.CreateNode(engine::NodeDef{.name = "a", .parent = parent});
    // Anchor {0, 1} lies at (-200, 100) from the centre of the 400 by 200 parent. Anchored (15,
    // -15) is therefore local (-185, 85), as checked below.
    NodeId b = e.CreateNode(engine::NodeDef{.name = "b", .parent = parent, .anchor = {0, 1}});
    e.tweens().MoveWorld(a, {-30, 10}, 0.2f);
    e.tweens().MoveAnchored(b, {15, -15}, 0.2f);
    e.Run(0.2f, 0.05f);
    EXPECT_NEAR(e.WorldPosition(a).x, -30.0f, 1e-3);
    EXPECT_NEAR(e.WorldPosition(a).y, 10.0f, 1e-3);
    EXPECT_NEAR(e.AnchoredPosition(b).x, 15.0f, 1e-3);
    EXPECT_NEAR(e.LocalPosition(b).x, -185.0f, 1e-3);
    EXPECT_NEAR(e.LocalPosition(b).y, 85.0f, 1e-3);
}

}  // namespace
