// The HUD through the real game headless: what a fresh install shows, the
// hint-mode look, the back key and the triple-speed label's text.
#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/input.h"
#include "screens/hud/ui_control.h"
#include "support/game_session.h"

namespace {

using test_support::LevelJson;

class Hud : public test_support::GameSessionTest {
  protected:
    engine::Engine& E() { return session->engine(); }
    bool Shown(const char* name) { return E().ActiveInHierarchy(E().FindNode(name)); }
    std::string Text(const char* name) { return E().Get(E().FindNode(name))->text->text; }
};

TEST_F(Hud, AFreshInstallShowsLevelOneWithTheUndoAndExtraTubeButtonsHidden) {
    Boot();
    auto d = Run("ui");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(Text("textLevel"), "LEVEL 1");
    EXPECT_FALSE(Shown("objBtnUndo"));
    EXPECT_FALSE(Shown("objBtnTube"));
    EXPECT_TRUE(Shown("btnHint"));
    EXPECT_EQ(Text("textHint"), "5");
    EXPECT_FALSE(Shown("objAdsHint"));
    EXPECT_FALSE(Shown("skipLevelButton"));
    EXPECT_FALSE(Shown("notiTube"));
    EXPECT_FALSE(Shown("objtxtTimex3"));
    // Every HUD button is a real button the script can press.
    for (const char* b : {"btnHint", "btnReplay", "btnSetting", "btnShop", "btnMap", "btnHome",
                          "btnX3", "btnUndo", "btnBonusBottle", "skipLevelButton"})
        EXPECT_NE(E().GetBehaviour<engine::Button>(E().FindNode(b)), nullptr) << b;
}

// The level starts a few frames after the scene: until then the HUD already
// shows what the start will leave (no buttons that vanish a moment later).
TEST_F(Hud, TheFirstFrameShowsTheHudAsTheLevelStartLeavesIt) {
    core::Settings().SetInt("current_level1", 7);
    gameplay::GameSceneDef def;
    def.random = [](int lo, int) { return lo; };
    session = std::make_unique<gameplay::HeadlessSession>(def);
    E().LoadScene(gameplay::kGameSceneIndex);
    E().Step(gameplay::HeadlessSession::kFrame);
    ASSERT_FALSE(gm().started);
    EXPECT_EQ(Text("textLevel"), "LEVEL 7");
    EXPECT_FALSE(Shown("objBtnUndo"));
    EXPECT_FALSE(Shown("objBtnTube"));
    EXPECT_TRUE(Shown("btnHint"));
    EXPECT_FALSE(Shown("skipLevelButton"));
    Run("wait 0.2");
    ASSERT_TRUE(gm().hasBoard);
    EXPECT_EQ(Text("textLevel"), "LEVEL 7");
    EXPECT_FALSE(Shown("objBtnUndo"));
}

TEST_F(Hud, InHintModeTheOtherButtonsDoNotReactUntilTheHintPour) {
    core::Settings().SetInt("highest_level", 8);
    core::Settings().SetInt("amount_undo", 0);
    StartLevel(LevelJson({{1, 1, 0, 0}, {2, 1, 2, 0}, {0, 0, 0, 0}}));
    EXPECT_FALSE(Shown("textUndo"));
    EXPECT_TRUE(Shown("objAdsUndo"));
    const engine::Color undoIcon = E().Get(E().FindNode("imgAdsUndo"))->image->color;
    Run("press btnHint\npress btnReplay\npress btnUndo");
    EXPECT_TRUE(gm().isHinting);
    EXPECT_EQ(core::Settings().GetInt("amount_lose", 0), 0) << "replay did not react";
    EXPECT_TRUE(Shown("popupHint"));
    EXPECT_NE(Text("txtPopupHint").find("Your next pour can go onto any colour"), std::string::npos)
        << "the panel says what a hint does";
    // The frame is drawn under the board (before it among the canvas's
    // children): over it, its glow tinted the edge tubes' liquid.
    const engine::NodeId frame = E().FindNode("objActiveHint"), board = gm().bottleParent;
    EXPECT_TRUE(E().ActiveInHierarchy(frame));
    ASSERT_EQ(E().Parent(frame), E().Parent(board));
    EXPECT_LT(E().SiblingIndex(frame), E().SiblingIndex(board));
    EXPECT_FLOAT_EQ(E().Get(E().FindNode("imgAdsUndo"))->image->color.a, 128 / 255.0f);
    Run("tap 0\ntap 2\nwait 2");
    EXPECT_FALSE(gm().isHinting);
    EXPECT_FALSE(Shown("popupHint"));
    EXPECT_FLOAT_EQ(E().Get(E().FindNode("imgAdsUndo"))->image->color.a, undoIcon.a);
    Run("press btnReplay\nwait 0.2");
    EXPECT_EQ(core::Settings().GetInt("amount_lose", 0), 1) << "replay reacts again";
}

TEST_F(Hud, TheBackKeyLeavesHintModeThenLowersTheLiftedTube) {
    StartLevel(LevelJson({{1, 1, 0, 0}, {2, 1, 2, 0}, {0, 0, 0, 0}}));
    Run("press btnHint\ntap 0");
    ASSERT_TRUE(gm().isHinting);
    ASSERT_NE(gm().currentPickup, nullptr);
    auto back = [&] {
        E().PostKey(engine::key::kEscape, true);
        E().Step(gameplay::HeadlessSession::kFrame);
        E().PostKey(engine::key::kEscape, false);
        E().Step(gameplay::HeadlessSession::kFrame);
    };
    back();
    EXPECT_FALSE(gm().isHinting);
    EXPECT_NE(gm().currentPickup, nullptr);
    back();
    EXPECT_EQ(gm().currentPickup, nullptr);
}

TEST(HudText, TheTripleSpeedLabelIsMinutesAndSecondsOfTwoDigits) {
    const std::pair<int, const char*> cases[] = {{1799, "29:59"}, {1800, "30:00"}, {3300, "55:00"},
                                                 {5, "00:05"},    {0, "00:00"},    {-3, "00:00"},
                                                 {6000, "100:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(gameplay::FormatMinutesSeconds(seconds), text) << seconds;
}

}  // namespace
