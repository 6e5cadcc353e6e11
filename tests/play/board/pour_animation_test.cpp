// A tube view's motions through the game scene headless: the phases of a pour
// and where it holds the tube and its stream, the refused pour's shake, the
// fill at triple speed, an undo's pour back and the board's slides.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio.h"
#include "play/board/bottle_control.h"
#include "play/board/pour_animation.h"
#include "play/board/pour_geometry.h"
#include "support/game_session.h"
#include "support/reward_hooks.h"

namespace {

using gameplay::PourPhase;
using test_support::LevelJson;

class PourAnimationTest : public test_support::GameSessionTest {
  protected:
    void TearDown() override {
        session.reset();  // before the hooks go
        GameSessionTest::TearDown();
    }
    gameplay::BottleControl& Tube(int i) { return *gm().bottleControls[static_cast<size_t>(i)]; }
    engine::Engine& E() { return session->engine(); }
    int Played(const char* sound) {
        return dynamic_cast<engine::NullAudio&>(E().audio()).CountPlayed(sound);
    }
    // The rectangle of a tube's glass in the board's frame.
    gameplay::BoardRect GlassRect(gameplay::BottleControl& b) {
        const engine::Node* g = E().Get(b.imgBottle);
        const engine::Vec2 a = E().WorldToLocal(
            gm().bottleParent, E().LocalToWorld(b.imgBottle, {-g->size.x / 2, -g->size.y / 2}));
        const engine::Vec2 c = E().WorldToLocal(
            gm().bottleParent, E().LocalToWorld(b.imgBottle, {g->size.x / 2, g->size.y / 2}));
        return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    }
    test_support::RewardHooks hooks;
};

TEST_F(PourAnimationTest, APourGoesThroughItsPhasesAtThePlaysTimes) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}}));
    auto& s = Tube(0);
    auto& t = Tube(1);
    EXPECT_EQ(s.pour.phase(), PourPhase::Rest);
    Run("tap 0");
    EXPECT_EQ(s.pour.phase(), PourPhase::Lifting);
    Run("wait 0.2");
    EXPECT_EQ(s.pour.phase(), PourPhase::Lifted);

    const double start = E().clock().time;
    Run("tap 1");
    EXPECT_EQ(s.pour.phase(), PourPhase::Moving);
    EXPECT_TRUE(s.isWorking);
    EXPECT_EQ(t.idWater, (std::vector<int32_t>{2, 2, 2, 0})) << "the target's slots at the start";
    std::vector<std::pair<PourPhase, double>> seen{{PourPhase::Moving, 0}};
    StepUntil([&] {
        if (s.pour.phase() != seen.back().first)
            seen.emplace_back(s.pour.phase(), E().clock().time - start);
        return s.pour.phase() == PourPhase::Rest;
    });
    ASSERT_EQ(seen.size(), 4u);
    const double frame = 1.0 / 60;
    EXPECT_EQ(seen[1].first, PourPhase::Pouring);
    EXPECT_NEAR(seen[1].second, 0.3, 1.5 * frame) << "the travel";
    EXPECT_EQ(seen[2].first, PourPhase::Returning);
    EXPECT_NEAR(seen[2].second - seen[1].second, 2 * 0.5, 1.5 * frame) << "two layers poured";
    EXPECT_EQ(seen[3].first, PourPhase::Rest);
    EXPECT_NEAR(seen[3].second - seen[2].second, 0.3, 1.5 * frame) << "the way back";
    EXPECT_FALSE(s.isWorking);
    EXPECT_EQ(s.idWater, (std::vector<int32_t>{1, 0, 0, 0}));
}

// Mid-pour: the lip over the target's mouth, clear of every other tube,
// drawn above them, and one stream from the lip down to the liquid.
TEST_F(PourAnimationTest, ThePourHoldsTheLipOverTheMouthAndStreamsToTheLiquid) {
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "into a tube right of the centre" : "into one left of it");
        // Four tubes in one row; the source pours across its neighbour.
        StartLevel(clockwise ? LevelJson({{1, 2, 2, 0}, {6, 7, 0, 0}, {2, 0, 0, 0}, {3, 4, 0, 0}})
                             : LevelJson({{3, 4, 0, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}, {1, 2, 2, 0}}));
        const int from = clockwise ? 0 : 3, to = clockwise ? 2 : 1;
        auto& s = Tube(from);
        auto& t = Tube(to);
        Run("tap " + std::to_string(from) + "\ntap " + std::to_string(to));
        StepUntil([&] { return s.pour.phase() == PourPhase::Pouring; });
        StepUntil([&] { return s.pour.elapsed() >= 0.5f; });
        const engine::NodeId board = gm().bottleParent;
        const engine::Vec2 lip = E().WorldToLocal(board, E().WorldPosition(s.node()));
        const gameplay::BoardRect mouth = GlassRect(t);
        EXPECT_GT(lip.x, mouth.x0 + 20);
        EXPECT_LT(lip.x, mouth.x1 - 20) << "the stream falls inside the mouth";
        EXPECT_GE(lip.y, mouth.y1 + 5) << "the lip above the mouth";
        EXPECT_NEAR(lip.y - mouth.y1, s.pour.lipRaise(), 0.5f);
        EXPECT_LT(s.pour.lipRaise(), 0.7f * (mouth.y1 - mouth.y0)) << "held low";
        // The held glass covers none of the other tubes.
        const auto held =
            gameplay::PlacePolygon(s.GlassOutline(), E().LocalPosition(s.trsPar[clockwise ? 1 : 2]),
                                   E().Rotation(s.node()), lip);
        for (size_t i = 0; i < gm().bottleControls.size(); ++i) {
            if (static_cast<int>(i) == from)
                continue;
            EXPECT_EQ(gameplay::OverlapArea(held, GlassRect(Tube(static_cast<int>(i)))), 0)
                << "covers tube " << i;
        }
        EXPECT_EQ(E().Parent(s.node()), board);
        EXPECT_EQ(E().Children(board).back(), s.node()) << "drawn above every tube";
        // The stream: from the lip to the target's surface, in the poured colour.
        ASSERT_TRUE(s.waterFall);
        const engine::Node* w = E().Get(s.waterFall);
        const engine::Vec2 c = E().LocalPosition(s.waterFall);
        EXPECT_NEAR(c.x, lip.x, 1e-3f);
        EXPECT_NEAR(c.y + w->size.y / 2, lip.y, 1.0f) << "starts at the lip";
        EXPECT_NEAR(c.y - w->size.y / 2, t.SurfaceIn(board).y, 1.0f) << "ends on the liquid";
        EXPECT_EQ(w->image->color, gm().GetColor(2));
        const int lastChild = static_cast<int>(E().Children(board).size()) - 1;
        EXPECT_EQ(E().SiblingIndex(s.waterFall), lastChild - 1) << "just under the source";
        Run("wait 2");
        EXPECT_EQ(s.pour.phase(), PourPhase::Rest);
        EXPECT_FALSE(s.waterFall);
        session.reset();
    }
}

TEST_F(PourAnimationTest, ARefusedPourShakesThenLowersQuietly) {
    // The empty tube keeps a pour possible, so no dead-end prompt covers the board.
    StartLevel(LevelJson({{1, 2, 0, 0}, {3, 0, 0, 0}, {6, 7, 0, 0}, {0, 0, 0, 0}}));
    auto& s = Tube(0);
    Run("tap 0\nwait 0.2");
    const int downs = Played("sfx/pickdown");
    Run("tap 1");
    EXPECT_EQ(gm().currentPickup, nullptr) << "nothing is lifted any more";
    EXPECT_EQ(s.pour.phase(), PourPhase::Shaking);
    EXPECT_EQ(Played("sfx/refuse"), 1);
    float widest = 0;
    const double start = E().clock().time;
    const double shook =
        StepUntil([&] {
            widest = std::max(
                widest, std::fabs(engine::NormalizeAngle(E().Rotation(s.objBottle) + 180) - 180));
            return s.pour.phase() != PourPhase::Shaking;
        }) -
        start;
    EXPECT_NEAR(widest, 7, 0.5f) << "the shake is seen";
    EXPECT_NEAR(shook, 0.25, 1.5 / 60);
    EXPECT_EQ(s.pour.phase(), PourPhase::Lowering);
    EXPECT_GT(E().LocalPosition(s.node()).y, 1) << "still up while it shook";
    Run("wait 0.2");
    EXPECT_EQ(s.pour.phase(), PourPhase::Rest);
    EXPECT_NEAR(E().LocalPosition(s.node()).y, s.startPosition.y, 1e-3f);
    EXPECT_EQ(E().Rotation(s.objBottle), 0);
    EXPECT_EQ(Played("sfx/pickdown"), downs) << "no click over the refusal";

    // A tap during the shake lifts the tube again at once.
    Run("tap 0\nwait 0.2\ntap 1\nwait 0.05\ntap 0");
    EXPECT_EQ(gm().currentPickup, &s);
    EXPECT_EQ(s.pour.phase(), PourPhase::Lifting);
    EXPECT_EQ(E().Rotation(s.objBottle), 0);
}

// Triple speed bought after the views were made: the target fills at the
// pour's own speed, so its liquid ends where the stream does, without a jump.
TEST_F(PourAnimationTest, TripleSpeedBoughtMidLevelFillsInStepWithThePour) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}}));
    auto& t = Tube(1);
    Run("x3 on\ntap 0\ntap 1");
    StepUntil([&] { return t.speedFill() > 0; });
    EXPECT_FLOAT_EQ(t.speedFill(), 3 * t.defaultSpeedFill);
    float last = t.valueWaterCurrent, largest = 0;
    StepUntil([&] {
        largest = std::max(largest, t.valueWaterCurrent - last);
        last = t.valueWaterCurrent;
        return !t.isFilling();
    });
    EXPECT_FLOAT_EQ(t.valueWaterCurrent, 0.75f);
    EXPECT_LT(largest, 2 * 3 * t.defaultSpeedFill / 60) << "the level never jumps";
}

TEST_F(PourAnimationTest, UndoPoursBackQuicklyWithTheBoardRestoredAtOnce) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}}));
    auto& s = Tube(0);
    auto& t = Tube(1);
    Run("tap 0\ntap 1\nwait 2");
    ASSERT_TRUE(gm().UndoStep());
    EXPECT_EQ(s.idWater, (std::vector<int32_t>{1, 2, 2, 0})) << "restored at once";
    EXPECT_EQ(t.idWater, (std::vector<int32_t>{2, 0, 0, 0}));
    EXPECT_EQ(t.pour.phase(), PourPhase::Moving);
    EXPECT_TRUE(t.pour.pouringBack());
    EXPECT_FALSE(gm().IsBoardBusy()) << "an undo's pour back keeps nobody waiting";
    auto height = [&](gameplay::BottleControl& b, int i) {
        return E().Size(b.imgWater[static_cast<size_t>(i)]).y;
    };
    EXPECT_EQ(height(s, 1), 0) << "the layers come back with the stream";
    StepUntil([&] { return t.pour.phase() == PourPhase::Pouring; });
    EXPECT_TRUE(t.waterFall);
    const double back = StepUntil([&] { return t.pour.phase() == PourPhase::Rest; });
    EXPECT_GT(back, 0);
    EXPECT_FLOAT_EQ(height(s, 2), s.hightColor);
    EXPECT_EQ(height(t, 1), 0);
    EXPECT_EQ(E().LocalPosition(t.node()), t.startPosition);

    // A second pour and undo, then a tap while it pours back: it ends first.
    Run("tap 0\ntap 1\nwait 2");
    ASSERT_TRUE(gm().UndoStep());
    Run("wait 0.05\ntap 1");
    EXPECT_EQ(t.pour.phase(), PourPhase::Lifting);
    EXPECT_FALSE(t.pour.pouringBack());
    EXPECT_FLOAT_EQ(height(s, 2), s.hightColor);
    EXPECT_EQ(gm().currentPickup, &t);
}

TEST_F(PourAnimationTest, ANewBoardRisesIntoPlaceAndATapEndsTheSlide) {
    const std::string level = LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}});
    StartLevel(level);
    EXPECT_EQ(Tube(0).pour.phase(), PourPhase::Rest) << "the first board of the scene stands";
    ASSERT_TRUE(gm().LoadLevelCheat(*level::ParseLevel(level), false));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tube(i).pour.phase(), PourPhase::Sliding);
        EXPECT_LT(E().Get(Tube(i).node())->alpha, 1.0f);
    }
    Run("wait 0.15");
    EXPECT_LT(E().LocalPosition(Tube(2).node()).y, Tube(2).startPosition.y) << "on its way up";
    Run("wait 0.4");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tube(i).pour.phase(), PourPhase::Rest);
        EXPECT_EQ(E().LocalPosition(Tube(i).node()), Tube(i).startPosition);
        EXPECT_FLOAT_EQ(E().Get(Tube(i).node())->alpha, 1.0f);
    }
    ASSERT_TRUE(gm().LoadLevelCheat(*level::ParseLevel(level), false));
    Run("tap 1");
    EXPECT_EQ(E().Get(Tube(2).node())->alpha, 1.0f) << "every slide ended";
    EXPECT_EQ(E().LocalPosition(Tube(2).node()), Tube(2).startPosition);
    EXPECT_EQ(Tube(1).pour.phase(), PourPhase::Lifting);
}

TEST_F(PourAnimationTest, TheExtraTubeReLayoutSlidesTheTubesAndEasesTheBoard) {
    gameplay::GameSceneDef def;
    def.hooks = &hooks;
    core::Settings().SetInt("highest_level", 3);  // the extra tube's button shows
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}, {3, 4, 0, 0}}), def);
    const engine::Vec2 before = E().LocalPosition(Tube(0).node());
    const float scaleBefore = E().LocalScale(gm().bottleParent).x;
    Run("press btnBonusBottle");
    ASSERT_EQ(gm().bottleControls.size(), 5u);
    const engine::Vec2 now = E().LocalPosition(Tube(0).node()), to = Tube(0).startPosition;
    EXPECT_EQ(Tube(0).pour.phase(), PourPhase::Sliding);
    EXPECT_LT(std::fabs(now.x - before.x), std::fabs(to.x - before.x) / 2)
        << "starts from where it stood";
    EXPECT_LT(E().Get(Tube(4).node())->alpha, 1.0f) << "the new tube fades in";
    Run("wait 0.1");
    const float mid = E().LocalScale(gm().bottleParent).x;
    EXPECT_NE(mid, scaleBefore);
    EXPECT_NE(mid, 1 / gm().scale);
    Run("wait 0.3");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(E().LocalPosition(Tube(i).node()), Tube(i).startPosition) << i;
    EXPECT_FLOAT_EQ(E().LocalScale(gm().bottleParent).x, 1 / gm().scale);
}

}  // namespace
