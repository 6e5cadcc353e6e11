// Boosters and the ways out of a level, through the real game headless: free
// counts and their rewarded fallbacks, the extra tube and its limit, triple
// speed, rewards that land late, replay and skip around a win.
#include <gtest/gtest.h>

#include "ads/iaa_controller.h"
#include "core/constants.h"
#include "engine/button.h"
#include "play/board/bottle_control.h"
#include "play/session/data_level_manager.h"
#include "profile/ticks.h"
#include "screens/hud/ui_control.h"
#include "screens/rewards/popup_win.h"
#include "support/game_session.h"
#include "support/reward_hooks.h"
#include "widgets/ios_control.h"
#include "widgets/loading_control.h"

namespace {

using test_support::LevelJson;
using Mode = test_support::RewardHooks::Mode;

class Boosters : public test_support::GameSessionTest {
  protected:
    void TearDown() override {
        session.reset();  // before the hooks go
        GameSessionTest::TearDown();
    }
    gameplay::GameSceneDef Def(bool record = false) {
        gameplay::GameSceneDef def;
        def.hooks = &hooks;
        def.recordStartLevel = record;
        return def;
    }
    static int Int(const char* key, int def) { return core::Settings().GetInt(key, def); }
    static void SetInt(const char* key, int v) { core::Settings().SetInt(key, v); }
    bool Shown(const char* name) {
        return session->engine().ActiveInHierarchy(session->engine().FindNode(name));
    }
    std::string Text(const char* name) {
        return session->engine().Get(session->engine().FindNode(name))->text->text;
    }
    bool Interactable(const char* name) {
        auto* b = session->engine().GetBehaviour<engine::Button>(session->engine().FindNode(name));
        return b != nullptr && b->IsInteractable();
    }
    int Count(const char* placement) const {
        return static_cast<int>(
            std::count(hooks.placements.begin(), hooks.placements.end(), std::string(placement)));
    }
    test_support::RewardHooks hooks;
};

// The first and third tubes poured back and forth: every pour is legal, and
// the middle tube keeps the level from being won.
const std::string kBackAndForth = LevelJson({{1, 1, 0, 0}, {2, 1, 2, 0}, {0, 0, 0, 0}});

TEST_F(Boosters, TheSixthHintAsksForAnAdAndTheAdPaidHintLeavesTheCountAtZero) {
    StartLevel(kBackAndForth, Def());
    EXPECT_EQ(Text("textHint"), "5");
    for (int i = 0; i < 5; ++i) {
        Run(i % 2 == 0 ? "press btnHint\ntap 0\ntap 2\nwait 2"
                       : "press btnHint\ntap 2\ntap 0\nwait 2");
        EXPECT_FALSE(gm().isHinting) << "the pour ends hint mode";
    }
    EXPECT_EQ(Int("amount_hint", 5), 0);
    EXPECT_TRUE(hooks.placements.empty());
    EXPECT_FALSE(Shown("textHint"));
    EXPECT_TRUE(Shown("objAdsHint"));

    hooks.mode = Mode::Refuse;
    Run("press btnHint");
    EXPECT_EQ(Count(core::Constants::RA_HINT), 1);
    EXPECT_FALSE(gm().isHinting) << "a refused ad changes nothing";

    hooks.mode = Mode::Pay;
    Run("press btnHint");
    EXPECT_EQ(Count(core::Constants::RA_HINT), 2);
    EXPECT_TRUE(gm().isHinting);
    EXPECT_EQ(Int("amount_hint", 5), 1);
    EXPECT_EQ(Text("textHint"), "1") << "the counters follow the stored count";
    Run("tap 2\ntap 0\nwait 2");
    EXPECT_EQ(Int("amount_hint", 5), 0);
    EXPECT_TRUE(Shown("objAdsHint"));
}

TEST_F(Boosters, TheHintButtonTappedAgainLeavesHintModeWithoutPouring) {
    StartLevel(kBackAndForth, Def());
    Run("press btnHint");
    EXPECT_TRUE(gm().isHinting);
    EXPECT_TRUE(Shown("popupHint"));
    EXPECT_FALSE(Interactable("btnReplay"));
    Run("press btnHint");
    EXPECT_FALSE(gm().isHinting);
    EXPECT_FALSE(Shown("popupHint"));
    EXPECT_TRUE(Interactable("btnReplay"));
    EXPECT_EQ(Int("amount_hint", 5), 5);
}

TEST_F(Boosters, TheSixthUndoAsksForAnAdThatLeavesTheCountAndTheHistoryRight) {
    SetInt("highest_level", 3);  // the undo button is shown from levelActiveItem on
    StartLevel(kBackAndForth, Def());
    ASSERT_TRUE(Shown("btnUndo"));
    for (int i = 0; i < 6; ++i)
        Run(i % 2 == 0 ? "tap 0\ntap 2\nwait 2" : "tap 2\ntap 0\nwait 2");
    for (int i = 0; i < 5; ++i)
        Run("press btnUndo");
    EXPECT_EQ(Int("amount_undo", 5), 0);
    EXPECT_EQ(gm().structUndo.listUndo.size(), 1u);
    EXPECT_TRUE(hooks.placements.empty());
    EXPECT_FALSE(Shown("textUndo"));
    EXPECT_TRUE(Shown("objAdsUndo"));

    Run("press btnUndo");
    EXPECT_EQ(Count(core::Constants::RA_UNDO), 1);
    EXPECT_TRUE(gm().structUndo.listUndo.empty());
    EXPECT_EQ(Int("amount_undo", 5), 0) << "an ad-paid undo leaves the free count";
    EXPECT_EQ(Tube(Dump(), 0), (std::vector<int32_t>{1, 1, 0, 0}));

    Run("press btnUndo");
    EXPECT_EQ(Count(core::Constants::RA_UNDO), 1) << "an empty history asks for nothing";
}

TEST_F(Boosters, TheExtraTubeGrowsToTheCapacityAndNoFurther) {
    SetInt("highest_level", 3);
    StartLevel(kBackAndForth, Def());
    for (int i = 0; i < 4; ++i)
        Run("press btnBonusBottle");
    ASSERT_EQ(gm().bottleControls.size(), 4u);
    EXPECT_EQ(gm().bottleControls.back()->idWater.size(), 4u);
    EXPECT_EQ(Int("is_use_item", 0), 1);
    EXPECT_EQ(Int("useBonusBottle", 0), 1);
    Run("press btnBonusBottle");
    EXPECT_EQ(Count(core::Constants::RA_EXTRA_TUBE), 4) << "a full-size extra tube offers nothing";
    EXPECT_EQ(gm().bottleControls.size(), 4u);
}

TEST_F(Boosters, ARewardLandingAtTheLimitAddsNothing) {
    SetInt("highest_level", 3);
    StartLevel(kBackAndForth, Def());
    Run("press btnBonusBottle\npress btnBonusBottle\npress btnBonusBottle");
    ASSERT_TRUE(gm().HasExtraTube());
    ASSERT_EQ(gm().bottleControls.back()->idWater.size(), 3u);
    hooks.mode = Mode::Hold;
    Run("press btnBonusBottle\npress btnBonusBottle");
    ASSERT_EQ(hooks.held.size(), 2u) << "both asked while the tube could still grow";
    hooks.PayHeld();
    hooks.PayHeld();
    EXPECT_EQ(gm().bottleControls.size(), 4u);
    EXPECT_EQ(gm().bottleControls.back()->idWater.size(), 4u);
}

TEST_F(Boosters, FiveTubesAndTheExtraTubeMakeTwoRowsOfThreeAndTheLiftedTubeGoesDownFirst) {
    SetInt("highest_level", 3);
    StartLevel(LevelJson({{1, 2, 0, 0}, {2, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {0, 0, 0, 0}}),
               Def());
    Run("tap 0\nwait 0.3\npress btnBonusBottle\nwait 0.3");
    auto& e = session->engine();
    ASSERT_EQ(gm().bottleControls.size(), 6u);
    EXPECT_EQ(gm().currentPickup, nullptr);
    EXPECT_FLOAT_EQ(gm().dfwidthGrid, 120);
    for (int i = 0; i < 6; ++i) {
        const gameplay::BottleControl* b = gm().bottleControls[static_cast<size_t>(i)];
        EXPECT_EQ(b->par, gm().parentOfBottle[i < 3 ? 0 : 2]) << "tube " << i;
        EXPECT_FLOAT_EQ(e.LocalPosition(b->node()).y, b->startPosition.y) << "tube " << i;
        EXPECT_EQ(e.Parent(b->node()), b->par) << "tube " << i;
    }
}

TEST_F(Boosters, ARewardDuringAPourWaitsForTheQuietBoardAndALateOneOnANewBoardDoesNothing) {
    SetInt("highest_level", 3);
    StartLevel(kBackAndForth, Def());
    hooks.mode = Mode::Hold;
    Run("press btnBonusBottle\ntap 0\ntap 2\nwait 0.1");
    ASSERT_TRUE(gm().IsBoardBusy());
    hooks.PayHeld();
    EXPECT_EQ(gm().bottleControls.size(), 3u) << "not while the pour is under way";
    Run("wait 2");
    EXPECT_EQ(gm().bottleControls.size(), 4u);

    Run("press btnBonusBottle");
    ASSERT_EQ(hooks.held.size(), 1u);
    gm().LoadLevelCheat(*level::ParseLevel(kBackAndForth), false);  // a new board
    hooks.PayHeld();
    EXPECT_EQ(gm().bottleControls.size(), 3u);
}

TEST_F(Boosters, BusyBoostersShowTheMessageOnceAndChangeNothing) {
    SetInt("highest_level", 3);
    StartLevel(kBackAndForth, Def());
    Run("tap 0\ntap 2\nwait 0.1\npress btnHint");
    EXPECT_TRUE(Shown("objBlockAds"));
    EXPECT_EQ(Text("txtBlock"), "Wait for the water to finish pouring!");
    EXPECT_FALSE(gm().isHinting);
    Run("wait 0.3\npress btnBonusBottle");
    EXPECT_EQ(gm().bottleControls.size(), 3u);
    // The second message was dropped: the banner ends 2.5 s after the first.
    Run("wait 2.3");
    EXPECT_FALSE(Shown("objBlockAds"));
    EXPECT_TRUE(hooks.placements.empty());
}

TEST_F(Boosters, TripleSpeedBoughtTwiceExtendsTheStoredEnd) {
    StartLevel(kBackAndForth, Def());
    int64_t now = 638'000'000'000'000'000;  // 10:00 of some day
    gm().nowTicks = [&now] { return now; };
    constexpr int64_t kMinute = 60 * meta::kTicksPerSecond;
    core::Settings().SetString("time_x3", "not a date");
    Run("press btnX3");
    EXPECT_TRUE(gm().isX3Time);
    EXPECT_EQ(core::Settings().GetString("time_x3", ""), std::to_string(now + 30 * kMinute));
    EXPECT_EQ(Text("txtTimex3"), "30:00");
    Run("wait 1");
    EXPECT_EQ(Text("txtTimex3"), "29:59");
    now += 5 * kMinute;
    Run("press btnX3");
    EXPECT_EQ(core::Settings().GetString("time_x3", ""),
              std::to_string(now - 5 * kMinute + 60 * kMinute));
    EXPECT_EQ(Text("txtTimex3"), "55:00");
    EXPECT_EQ(Count(core::Constants::RA_X3_TIME), 2);
}

// A paid period outlives the launch: the level start of a new scene finds
// "time_x3" still ahead and runs triple speed for what is left of it.
TEST_F(Boosters, ALevelStartPicksUpTripleSpeedStillPaidFor) {
    constexpr int64_t kMinute = 60 * meta::kTicksPerSecond;
    struct Case {
        std::string stored;
        bool on;
        const char* label;
    } cases[] = {
        {std::to_string(meta::LocalNowTicks() + 30 * kMinute + 30 * meta::kTicksPerSecond), true,
         "30:"},
        {std::to_string(meta::LocalNowTicks() - kMinute), false, nullptr},
        {"", false, nullptr},
        {"99999999999999999999", false, nullptr},  // not a number of ticks
    };
    for (const Case& c : cases) {
        core::Settings().SetString("time_x3", c.stored);
        StartLevel(kBackAndForth, Def());
        EXPECT_EQ(gm().isX3Time, c.on) << c.stored;
        EXPECT_EQ(Shown("objtxtTimex3"), c.on) << c.stored;
        if (c.label != nullptr) {
            EXPECT_EQ(Text("txtTimex3").rfind(c.label, 0), 0u) << Text("txtTimex3");
        }
        EXPECT_EQ(core::Settings().GetString("time_x3", ""), c.stored) << "a restore buys nothing";
        EXPECT_TRUE(hooks.placements.empty());
    }
}

// The hint mode left by its second tap spent nothing, so the level's booster
// flag (read at the win for the badge) is what it was before.
TEST_F(Boosters, HintModeCancelledGivesBackTheBoosterFlag) {
    StartLevel(kBackAndForth, Def());
    for (int before : {0, 1}) {
        SetInt("is_use_item", before);
        Run("press btnHint");
        EXPECT_EQ(Int("is_use_item", -1), 1);
        Run("press btnHint");
        EXPECT_EQ(Int("is_use_item", -1), before);
        Run("press btnHint\nkey Escape");
        EXPECT_EQ(Int("is_use_item", -1), before) << "the back key cancels the same way";
    }
    SetInt("is_use_item", 0);
    Run("press btnHint\ntap 0\ntap 2\nwait 2");
    EXPECT_EQ(Int("is_use_item", -1), 1) << "a hint poured is a booster used";
    EXPECT_EQ(Int("amount_hint", 5), 4);
}

// A booster whose rewarded ad has not loaded yet says so in the ad
// controller's toast instead of doing nothing visible.
TEST_F(Boosters, ABoosterWithNoAdReadySaysSoInTheToast) {
    SetInt("highest_level", 3);
    StartLevel(kBackAndForth, gameplay::GameSceneDef{});  // the game's own hooks
    InAppAdvertising::IAAControllerDef d;                 // no network has loaded anything
    d.logAdStatus = [](const Analytics::Feature_AD_STATUS&) {};
    InAppAdvertising::IAAController ads(d);
    ads.Start();
    for (const char* booster : {"btnBonusBottle", "btnX3"}) {
        Run(std::string("press ") + booster);
        ASSERT_TRUE(Shown("textNoti")) << booster;
        EXPECT_EQ(Text("textNoti"), InAppAdvertising::IAAController::kRewardNotReady);
        Run("wait 2.1");
        EXPECT_FALSE(Shown("textNoti")) << "a short toast";
    }
    EXPECT_EQ(gm().bottleControls.size(), 3u);
    EXPECT_FALSE(gm().isX3Time);
}

// Skip and the map pressed in hint mode: the next level shows a normal HUD.
TEST_F(Boosters, SkipOrMapInHintModeLeaveANormalHud) {
    SetInt("current_level1", 8);
    SetInt("highest_level", 8);
    SetInt("amount_lose", 2);  // the skip button is shown
    Boot(Def());
    ASSERT_TRUE(Shown("skipLevelButton"));
    const bool adsTube = Shown("objAdsTube");
    Run("press btnHint\npress btnMap");
    EXPECT_FALSE(gm().isHinting);
    EXPECT_FALSE(Shown("popupHint"));
    Run("wait 0.5\nkey Escape\nwait 0.5");  // the map opened over the board; closed again

    Run("press btnHint\npress skipLevelButton");
    EXPECT_EQ(gm().levelNumber, 9);
    EXPECT_FALSE(gm().isHinting);
    EXPECT_FALSE(Shown("popupHint"));
    EXPECT_FALSE(Shown("objActiveHint"));
    for (const char* b : {"btnReplay", "btnSetting", "btnShop", "btnUndo", "btnBonusBottle"})
        EXPECT_TRUE(Interactable(b)) << b;
    EXPECT_EQ(Shown("objAdsTube"), adsTube) << "the ad icon as it was before the hint";
    EXPECT_EQ(Text("textLevel"), "LEVEL 9");
    EXPECT_FALSE(Shown("skipLevelButton")) << "a skip resets the failure count";
}

// A won level whose replay or skip arrives before Next: level N+1 keeps its record.
TEST_F(Boosters, ReplayAndSkipBetweenTheWinAndNextLeaveTheNextLevelAlone) {
    StartLevel(LevelJson({{2, 2, 2, 0}, {2, 0, 0, 0}}, 0, 1), Def(true));
    Run("tap 1\ntap 0\nwait 1");
    ASSERT_TRUE(gm().isWinning);
    EXPECT_EQ(Int("current_level1", 1), 2);
    gm().Replay();
    gm().SkipLevel();
    Run("press btnReplay");
    EXPECT_NE(lastErr.find("covered by"), std::string::npos) << "the blocker covers the HUD";
    Run("wait 0.2");
    ASSERT_TRUE(gm().IsWinScreenShown());
    // An early tap cannot skip the celebration: Next is not there yet.
    Run("press btnNext");
    EXPECT_TRUE(gm().IsWinScreenShown());
    Run("wait 1.2");
    ASSERT_TRUE(session->engine().FindObjectOfType<gameplay::PopupWin>()->nextReady());
    gm().Replay();
    gm().SkipLevel();
    EXPECT_TRUE(hooks.placements.empty());
    EXPECT_EQ(Int("current_level1", 1), 2);
    auto* levels = gm().levels();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->GetMapChil(1), nullptr) << "level 2 has no record yet";
    ASSERT_NE(levels->GetMapChil(0), nullptr);
    EXPECT_EQ(levels->GetMapChil(0)->indexLEvelMap, 2);

    Run("press btnNext\nwait 0.2");
    EXPECT_FALSE(gm().IsWinScreenShown());
    EXPECT_EQ(gm().levelNumber, 2);
    EXPECT_FALSE(session->engine().ActiveSelf(gm().objBlockRaycast));
}

TEST_F(Boosters, ALevelThatStartsSolvedTakesNoBadgeFromTheLastLevelsBooster) {
    SetInt("is_use_item", 1);
    StartLevel(LevelJson({{2, 2, 2, 2}, {0, 0, 0, 0}}, 0, 1), Def(true));
    ASSERT_TRUE(gm().isWinning) << Dump().dump();
    ASSERT_NE(gm().levels()->GetMapChil(0), nullptr);
    EXPECT_EQ(gm().levels()->GetMapChil(0)->indexLEvelMap, 2);
}

TEST_F(Boosters, SkippingALevelReplayedFromTheMapKeepsItsBadge) {
    SetInt("current_level1", 3);
    SetInt("highest_level", 10);
    Boot(Def());
    MapChil won = gm().mapChil;
    won.indexLEvelMap = 3;
    gm().levels()->AddOrChangeData(won, 3);
    gm().mapChil = won;
    gm().SkipLevel();
    EXPECT_EQ(Int("current_level1", 1), 4);
    EXPECT_EQ(Int("highest_level", 1), 10);
    EXPECT_EQ(gm().levels()->GetMapChil(2)->indexLEvelMap, 3);

    // A level never won starts over with no badge on a skip from the frontier.
    SetInt("current_level1", 10);
    gm().Init(10);
    gm().SkipLevel();
    EXPECT_EQ(Int("current_level1", 1), 11);
    EXPECT_EQ(Int("highest_level", 1), 11);
    EXPECT_EQ(gm().levels()->GetMapChil(9)->indexLEvelMap, -1);
}

TEST_F(Boosters, ReplayCountsTheFailureAndStartsTheSameLevelAgain) {
    SetInt("current_level1", 8);
    SetInt("highest_level", 8);
    Boot(Def());
    const int file = gm().indexLevel;
    Run("tap 0\nwait 0.2\npress btnReplay\nwait 0.2");
    EXPECT_EQ(Int("amount_lose", 0), 1);
    EXPECT_EQ(Int("amount_lose_noti_tube", 0), 1);
    EXPECT_EQ(gm().levelNumber, 8);
    EXPECT_EQ(gm().indexLevel, file);
    EXPECT_EQ(gm().levels()->GetMapChil(7)->countLose, 1);
    Run("press btnReplay\nwait 0.2");
    EXPECT_TRUE(Shown("skipLevelButton"));
    EXPECT_TRUE(Shown("notiTube"));
}

TEST_F(Boosters, BackToMainStartsTheSameLevelAgainBehindTheCurtain) {
    SetInt("current_level1", 4);
    SetInt("highest_level", 4);
    Boot(Def());
    const int file = gm().indexLevel;
    Run("tap 0\nwait 0.3\nrebuild\npress btnHint\npress btnHome");
    auto* curtain = session->engine().FindObjectOfType<meta::LoadingControl>(true);
    ASSERT_NE(curtain, nullptr);
    EXPECT_TRUE(curtain->shown());
    Run("wait 1.5");
    EXPECT_FALSE(curtain->shown());
    EXPECT_EQ(gm().levelNumber, 4);
    EXPECT_EQ(gm().indexLevel, file);
    EXPECT_FALSE(gm().isHinting);
    EXPECT_TRUE(gm().structUndo.listUndo.empty());
    EXPECT_EQ(core::Settings().GetString("currentLevel", "x"), "");
}

}  // namespace
