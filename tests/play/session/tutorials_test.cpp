// The three guides through the real game headless: files 1 and 2, the
// extra-tube level, and nothing on other files.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/button.h"
#include "play/board/bottle_control.h"
#include "play/session/tutorials.h"
#include "screens/hud/ui_control.h"
#include "support/game_session.h"
#include "support/reward_hooks.h"

namespace {

using test_support::LevelJson;

class Tutorials : public test_support::GameSessionTest {
  protected:
    void TearDown() override {
        session.reset();
        GameSessionTest::TearDown();
    }
    gameplay::GameSceneDef Def(bool record = false) {
        gameplay::GameSceneDef def;
        def.hooks = &hooks;
        def.recordStartLevel = record;
        return def;
    }
    engine::Engine& E() { return session->engine(); }
    bool Shown(const char* name) { return E().ActiveInHierarchy(E().FindNode(name)); }
    std::string Text(const char* name) { return E().Get(E().FindNode(name))->text->text; }
    // The hand's place in the board's frame, and where it should be under tube i.
    engine::Vec2 Hand() { return E().LocalPosition(gm().tutorials.tutorial1->hand); }
    engine::Vec2 Under(int i) {
        const engine::Vec2 p = gm().bottleControls[static_cast<size_t>(i)]->startPosition;
        return {p.x, p.y - (gm().highBottle * 0.5f + 50)};
    }
    int MarksShown(const std::vector<engine::NodeId>& pool) {
        int n = 0;
        for (engine::NodeId m : pool)
            n += E().ActiveSelf(m) ? 1 : 0;
        return n;
    }
    test_support::RewardHooks hooks;
};

TEST_F(Tutorials, TheFirstLevelGuideFollowsTheLiftAndHidesOnAPourAttempt) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {1, 1, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}, 0, 1), Def());
    gameplay::Tutorial1Control* t = gm().tutorials.tutorial1;
    ASSERT_TRUE(t->shown());
    EXPECT_EQ(Text("lblTutorial1"), t->string1);
    EXPECT_FLOAT_EQ(Hand().x, Under(0).x);
    // A hand picture, finger up at the tube, tapping towards it and back
    // while staying under the glass (in canvas units, the board's scale undone).
    EXPECT_EQ(E().Get(t->hand)->image->sprite, "ui/hand");
    EXPECT_FLOAT_EQ(E().Rotation(t->hand), 0);
    const float s = E().LocalScale(t->hand).y;
    float lowest = Hand().y, highest = Hand().y;
    for (int f = 0; f < 60; ++f) {
        E().Step(gameplay::HeadlessSession::kFrame);
        lowest = std::min(lowest, Hand().y);
        highest = std::max(highest, Hand().y);
        ASSERT_FLOAT_EQ(Hand().x, Under(0).x);
    }
    EXPECT_NEAR(highest, Under(0).y - gameplay::kHandClearance * s, 0.5f * s);
    EXPECT_NEAR(highest - lowest, gameplay::kHandBobReach * s, 0.5f * s) << "it moves";
    // The hand is in the board's frame: it scales with the board.
    EXPECT_EQ(E().Parent(t->hand), E().FindNode("Guides"));

    Run("tap 0");
    EXPECT_EQ(Text("lblTutorial1"), t->string2);
    EXPECT_FLOAT_EQ(Hand().x, Under(1).x);
    Run("tap 0");
    EXPECT_EQ(Text("lblTutorial1"), t->string1);
    EXPECT_FLOAT_EQ(Hand().x, Under(0).x);
    Run("tap 0\ntap 2");
    EXPECT_FALSE(t->shown()) << "a pour attempt hides the guide";
    Run("wait 2\ntap 1");
    EXPECT_TRUE(t->shown());
    EXPECT_EQ(Text("lblTutorial1"), t->string2);
}

TEST_F(Tutorials, TheFirstLevelGuideOnAOneTubeFileHasNoSecondStep) {
    StartLevel(LevelJson({{1, 2, 0, 0}}, 0, 1), Def());
    Run("tap 0");
    EXPECT_FALSE(gm().tutorials.tutorial1->shown());
}

TEST_F(Tutorials, TheSecondLevelGuideMarksWhichTubesCanTakeTheLiftedLiquid) {
    // Lifted: a full tube of top colour 3. Then: empty, room with 3 on top,
    // room with 5 on top, full.
    StartLevel(
        LevelJson(
            {{1, 3, 3, 3}, {0, 0, 0, 0}, {3, 0, 0, 0}, {5, 0, 0, 0}, {5, 5, 1, 1}, {1, 1, 5, 0}}, 0,
            2),
        Def());
    gameplay::Tutorial2Control* t = gm().tutorials.tutorial2;
    ASSERT_TRUE(t->shown());
    EXPECT_EQ(Text("lblTutorial2"), t->string1);
    EXPECT_EQ(MarksShown(gm().checkRect) + MarksShown(gm().xRect), 0);
    Run("tap 0");
    EXPECT_EQ(MarksShown(gm().checkRect), 2);
    EXPECT_EQ(MarksShown(gm().xRect), 2);
    // The first check mark sits above the empty tube, in the board's frame.
    const engine::Vec2 at = E().LocalPosition(gm().checkRect[0]);
    const engine::Vec2 tube = gm().bottleControls[1]->startPosition;
    EXPECT_FLOAT_EQ(at.x, tube.x);
    EXPECT_FLOAT_EQ(at.y, tube.y + gm().highBottle * 0.5f + 100);
    Run("tap 0");
    EXPECT_EQ(MarksShown(gm().checkRect) + MarksShown(gm().xRect), 0) << "lowered";
    Run("tap 0\ntap 2");
    EXPECT_EQ(MarksShown(gm().checkRect) + MarksShown(gm().xRect), 0) << "poured";
    Run("wait 2");
    // The three 3s of tube 0 went onto tube 2's 3: four 3s finish it.
    EXPECT_TRUE(gm().bottleControls[2]->isFinish);
    EXPECT_EQ(Text("lblTutorial2"), t->string3);
}

// The guides say only what is true of the level, and their texts wrap
// inside their panels with margins.
TEST_F(Tutorials, TheSecondGuideMentionsAnEmptyTubeOnlyOnABoardWithOne) {
    StartLevel(LevelJson({{1, 1, 2, 0}, {2, 2, 1, 0}, {1, 2, 0, 0}}, 0, 2),
               Def());  // file 2 as shipped
    gameplay::Tutorial2Control* t = gm().tutorials.tutorial2;
    ASSERT_TRUE(t->shown());
    EXPECT_EQ(Text("lblTutorial2"), t->string1NoEmptyTube);
    EXPECT_EQ(Text("lblTutorial2").find("empty"), std::string::npos);
    for (const char* label : {"lblTutorial1", "lblTutorial2"}) {
        const engine::NodeId l = E().FindNode(label), panel = E().Parent(l);
        EXPECT_TRUE(E().Get(panel)->image.has_value()) << label << " sits in its panel";
        EXPECT_LE(E().Size(l).x, E().Size(panel).x - 2 * 16) << label;
        EXPECT_LE(E().Size(l).y, E().Size(panel).y) << label;
    }
}

TEST(TutorialText, GoesInTheLargerFreeBandOrJustAboveTheHand) {
    struct Case {
        float barBottom, boardTop, boardBottom, handTop, expected;
    } cases[] = {
        {500, 300, -100, -400, -250},  // more room below the board
        {500, 0, -200, -400, 250},     // more room above
        {500, 450, -350, -400, -350},  // neither holds 100: over the hand
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(
            gameplay::TutorialTextY(c.barBottom, c.boardTop, c.boardBottom, c.handTop, 100),
            c.expected)
            << c.boardTop << " " << c.boardBottom;
}

TEST_F(Tutorials, OtherFilesShowNoGuide) {
    StartLevel(LevelJson({{1, 3, 3, 3}, {3, 0, 0, 0}, {1, 1, 1, 0}}, 0, 3), Def());
    EXPECT_FALSE(gm().tutorials.tutorial1->shown());
    EXPECT_FALSE(gm().tutorials.tutorial2->shown());
    EXPECT_FALSE(gm().tutorials.tutorialTube->shown());
    Run("tap 0");
    EXPECT_EQ(MarksShown(gm().checkRect) + MarksShown(gm().xRect), 0);
    Run("tap 1\nwait 2");
    ASSERT_TRUE(gm().bottleControls[1]->isFinish);
    EXPECT_FALSE(gm().tutorials.tutorial2->shown()) << "a finished tube on file 3 advances nothing";
}

TEST_F(Tutorials, TheExtraTubeTutorialGivesOneFullSizeTubeOnce) {
    core::Settings().SetInt("current_level1", 5);  // levelTutorialTube
    core::Settings().SetInt("highest_level", 5);
    StartLevel(LevelJson({{1, 2, 1, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}}, 0, 5), Def(true));
    gameplay::TutorialControl* t = gm().tutorials.tutorialTube;
    ASSERT_TRUE(t->shown());
    EXPECT_FALSE(Shown("objAdsTube"));
    // Shown at the level start, it claims no "Stuck?", and its text stands
    // clear of every tube and of the hand.
    EXPECT_EQ(Text("txtTutorialTube").find("Stuck"), std::string::npos);
    const float textY = E().WorldPosition(t->txt).y, textHalf = E().Size(t->txt).y / 2;
    const float tubeHalf = gm().highBottle * 0.5f / gm().scale;
    for (gameplay::BottleControl* b : gm().bottleControls) {
        const float y = E().WorldPosition(b->node()).y;
        EXPECT_TRUE(textY - textHalf >= y + tubeHalf || textY + textHalf <= y - tubeHalf)
            << "text at " << textY << ", a tube at " << y;
    }
    EXPECT_GT(textY - textHalf, E().WorldPosition(t->trsHand).y + E().Size(t->trsHand).y / 2);
    // The hint look and its end leave the ad icon hidden as the tutorial put it.
    Run("press btnHint\npress btnHint");
    EXPECT_NE(lastErr.find("covered by 'trsMask'"), std::string::npos) << "the mask covers the HUD";
    gm().HintBtn();
    gm().HintBtn();
    EXPECT_FALSE(Shown("objAdsTube"));

    core::Settings().SetInt("is_use_item", 0);
    Run("tap 0");
    EXPECT_NE(lastErr.find("stopped by the input blocker"), std::string::npos) << "the mask";
    Run("press trsBtn\nwait 0.2");
    ASSERT_EQ(gm().bottleControls.size(), 4u);
    EXPECT_EQ(gm().bottleControls.back()->idWater, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(core::Settings().GetInt("is_tutorial_tube", 0), 1);
    EXPECT_EQ(core::Settings().GetInt("is_use_item", 0), 0) << "the gift is no booster";
    EXPECT_TRUE(hooks.placements.empty());
    Run("wait 0.4");
    EXPECT_FALSE(t->shown()) << "the mask hides after its close clip";
    Run("press btnBonusBottle");
    EXPECT_EQ(lastErr, "");
    EXPECT_TRUE(hooks.placements.empty()) << "a full-size extra tube: nothing more to offer";
    EXPECT_FALSE(Shown("objAdsTube")) << "the button asks for no ad";

    Run("press btnReplay\nwait 0.2");
    EXPECT_EQ(gm().levelNumber, 5);
    EXPECT_EQ(gm().bottleControls.size(), gm().curentLevel.data.size()) << "a fresh board";
    EXPECT_FALSE(t->shown()) << "once per installation";
    // The button costs an ad again, and its icon says so, also after hint mode.
    EXPECT_TRUE(Shown("objAdsTube"));
    Run("press btnHint");
    EXPECT_FALSE(Shown("objAdsTube"));
    Run("press btnHint");
    EXPECT_TRUE(Shown("objAdsTube"));
    Run("press btnBonusBottle\nwait 0.2");
    EXPECT_EQ(hooks.placements.size(), 1u);
    EXPECT_TRUE(Shown("objAdsTube")) << "a one-slot extra tube can grow: still an ad";
}

}  // namespace
