// The three guides through the real game headless: files 1 and 2, the
// extra-tube level, and nothing on other files.
#include <gtest/gtest.h>

#include "engine/button.h"
#include "gameplay/bottle_control.h"
#include "gameplay/tutorials.h"
#include "gameplay/ui_control.h"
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
    EXPECT_EQ(Text("txtTutorial1"), t->string1);
    EXPECT_FLOAT_EQ(Hand().x, Under(0).x);
    EXPECT_FLOAT_EQ(Hand().y, Under(0).y);
    // The hand is in the board's frame: it scales with the board.
    EXPECT_EQ(E().Parent(t->hand), E().FindNode("Guides"));

    Run("tap 0");
    EXPECT_EQ(Text("txtTutorial1"), t->string2);
    EXPECT_FLOAT_EQ(Hand().x, Under(1).x);
    Run("tap 0");
    EXPECT_EQ(Text("txtTutorial1"), t->string1);
    EXPECT_FLOAT_EQ(Hand().x, Under(0).x);
    Run("tap 0\ntap 2");
    EXPECT_FALSE(t->shown()) << "a pour attempt hides the guide";
    Run("wait 2\ntap 1");
    EXPECT_TRUE(t->shown());
    EXPECT_EQ(Text("txtTutorial1"), t->string2);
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
    EXPECT_EQ(Text("txtTutorial2"), t->string1);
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
    EXPECT_EQ(Text("txtTutorial2"), t->string3);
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

    Run("press btnReplay\nwait 0.2");
    EXPECT_EQ(gm().levelNumber, 5);
    EXPECT_EQ(gm().bottleControls.size(), gm().curentLevel.data.size()) << "a fresh board";
    EXPECT_FALSE(t->shown()) << "once per installation";
}

}  // namespace
