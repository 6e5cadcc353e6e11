// The win popup and its rewards on the game scene, driven like the headless
// tool: the bars, the hand-offs, the buttons and what each one stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/renderer.h"
#include "engine/still_prefix.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "screens/rewards/popup_reward_chest.h"
#include "screens/rewards/popup_reward_theme.h"
#include "screens/rewards/popup_win.h"
#include "screens/rewards/reward_control.h"
#include "screens/rewards/rewards.h"
#include "support/game_session.h"
#include "support/reward_hooks.h"

namespace {

namespace ms = meta::settings;

// Keeps the event names in the order they were logged, so a test can check both what was reported
// and how often.
struct LoggingHooks : test_support::RewardHooks {
    std::vector<std::string> events;
    void LogDirectEvent(std::string_view name) override { events.emplace_back(name); }
    void LogBoosterIn(bool extraTube) override {
        events.emplace_back(extraTube ? "booster _morepillar" : "booster _rollback");
    }
};

class RewardsFlow : public test_support::GameSessionTest {
  protected:
    void SetUp() override {
        GameSessionTest::SetUp();
        gameplay::GameSceneDef def;
        def.hooks = &hooks;
        // One pour from tube 1 into tube 0 wins this board, so a test can reach the real end of a
        // level with two taps.
        StartLevel(test_support::LevelJson({{2, 2, 2, 0}, {2, 0, 0, 0}}), def);
    }
    void TearDown() override {
        // session belongs to the base fixture and would otherwise be destroyed after hooks, a
        // member of this class that the scene points to.
        session.reset();  // before the hooks go
        GameSessionTest::TearDown();
    }
    engine::Engine& E() { return session->engine(); }
    gameplay::PopupWin& Win() { return *E().FindObjectOfType<gameplay::PopupWin>(true); }
    gameplay::PopupRewardChest& Chest() {
        return *E().FindObjectOfType<gameplay::PopupRewardChest>(true);
    }
    gameplay::PopupRewardTheme& Theme() {
        return *E().FindObjectOfType<gameplay::PopupRewardTheme>(true);
    }
    // The live profile, returned by reference: tests write to it to set up a win. Stored() reads
    // the saved record instead and shows whether a change would outlast the session.
    DataUser& Profile() { return UserDataManager::Instance().DataUser(); }
    // The node must exist and carry a text, as nothing is checked on the way.
    std::string Text(const char* name) { return E().Get(E().FindNode(name))->text->text; }
    bool Shown(const char* name) { return E().ActiveInHierarchy(E().FindNode(name)); }
    // The profile as a later launch reads it.
    DataUser Stored() {
        auto p = base::ParseRecord<DataUser>(
            core::Settings().GetString(std::string(ms::kProfile.key), ""));
        EXPECT_TRUE(p.ok());
        return p.ok() ? *p : DataUser{};
    }
    // A win on the running board (the popup as the end of a level opens it).
    void ShowWin() { Win().Show(gm().levelNumber); }

    LoggingHooks hooks;
};

TEST_F(RewardsFlow, TheChestBarCountsToFourThenTheChestOpensAndItsClaimGoesOn) {
    // The first win is played on the board to prove that the end of a level opens the popup; the
    // later ones call Show directly, which counts a win just the same.
    Run("tap 1\ntap 0\nwait 3");
    ASSERT_TRUE(Win().popupShown()) << "the end of the level opened it";
    EXPECT_EQ(Text("textRewardProgress"), "1/4");
    for (int win = 2; win <= 3; ++win) {
        ShowWin();
        Run("wait 2.5");
        EXPECT_EQ(Text("textRewardProgress"), std::to_string(win) + "/4");
        EXPECT_FALSE(Chest().shown());
        EXPECT_TRUE(Win().nextReady());
    }
    ShowWin();
    // The fourth win is looked at twice: after 1 s the bar is full, Next is locked and the chest
    // is still to come; after 2 s the chest has taken the place of the win popup.
    Run("wait 1");
    EXPECT_EQ(Text("textRewardProgress"), "4/4");
    EXPECT_FALSE(Win().nextReady()) << "locked while the chest is on its way";
    EXPECT_FALSE(Chest().shown());
    Run("wait 1");
    ASSERT_TRUE(Chest().shown()) << "a second after the bar filled";
    EXPECT_FALSE(Win().popupShown());
    EXPECT_TRUE(gm().IsWinScreenShown()) << "play stays stopped under the chest";
    Run("wait 3");
    EXPECT_EQ(Stored().currentLevelChest, 0) << "the next chest's count starts when it opens";
    Run("press btnClaim");
    // The gems are drawn at random, so the amount is read from the popup and then used for the
    // exact checks.
    const int gems = Chest().rewardDiamond;
    EXPECT_TRUE(gems == 10 || gems == 20) << gems;
    EXPECT_EQ(Stored().coin, gems) << "stored at the claim";
    EXPECT_EQ(Chest().rewardRollback + Chest().rewardAddStick, 1) << "one item, never both";
    // Taken before the second tap: a changed serial afterwards shows that a new board was set up.
    const uint32_t board = gm().boardSerial();
    Run("press btnClaim\nwait 1.5");
    EXPECT_FALSE(gm().IsWinScreenShown());
    EXPECT_NE(gm().boardSerial(), board) << "a closed chest goes on to the next level";
    EXPECT_EQ(Stored().coin, gems) << "a second tap gave nothing more";

    ShowWin();
    Run("wait 2");
    EXPECT_EQ(Text("textRewardProgress"), "1/4");
}

TEST_F(RewardsFlow, BothBarsFullOpenOnlyTheChestAndTheSkinComesAtTheNextWin) {
    // This win makes the chest count 4, and level 8 with a target of 8 makes the skin bar 5 - (8 -
    // 8) = 5, so both rewards are due at once.
    Profile().currentLevelChest = 3;
    Profile().level = 8;
    Profile().nextLevelSkin = 8;
    ShowWin();
    Run("wait 2.5");
    EXPECT_TRUE(Chest().shown());
    EXPECT_FALSE(Theme().shown());
    EXPECT_EQ(Text("textThemeProgress"), "5/5");
    Run("wait 3\npress btnClaim\nwait 1.5");
    ASSERT_FALSE(gm().IsWinScreenShown());

    // The chest's win left the skin unsettled, so its bar is still full. The chest count is back
    // at 1, which leaves the skin as the one reward due.
    ShowWin();
    Run("wait 2.5");
    EXPECT_TRUE(Theme().shown());
    EXPECT_FALSE(Chest().shown());
}

TEST_F(RewardsFlow, AnAdGatedSkinLeftIsNotGivenAndTheWinPopupComesBackWithoutCounting) {
    Profile().level = 8;
    Profile().nextLevelSkin = 8;
    Profile().idNextSkin = 4;  // a tube skin
    Profile().adsNextSkin = true;
    ShowWin();
    Run("wait 2.5");
    ASSERT_TRUE(Theme().shown());
    EXPECT_FALSE(Shown("btnClaimSkin")) << "no free claim of an ad-gated skin";
    EXPECT_TRUE(Shown("btnClaimAdsSkin"));
    // The second press comes straight after the first, while the popup may still be closing. Had
    // it counted, the skin would have been unlocked after being turned down.
    Run("press btnLostIt\npress btnClaimAdsSkin\nwait 0.5");
    EXPECT_FALSE(Theme().shown());
    ASSERT_TRUE(Win().popupShown());
    EXPECT_TRUE(Win().nextReady());
    EXPECT_TRUE(hooks.placements.empty()) << "the choice was made: the ad button was locked";
    const DataUser stored = Stored();
    EXPECT_EQ(std::count(stored.idsSkinUnlocked.begin(), stored.idsSkinUnlocked.end(), 4), 0);
    // Settled at level 8, the target becomes 8 + 5 = 13, and the bar reads 5 - (13 - 8) = 0 when
    // the win popup returns.
    EXPECT_EQ(stored.nextLevelSkin, 13) << "the bar moved on";
    EXPECT_EQ(stored.currentLevelChest, 1) << "shown again, not counted again";
    EXPECT_EQ(Text("textRewardProgress"), "1/4");
    EXPECT_EQ(Text("textThemeProgress"), "0/5");
}

TEST_F(RewardsFlow, ATubeSkinClaimedForAnAdBecomesTheTubeNotTheBackground) {
    Profile().level = 8;
    Profile().nextLevelSkin = 8;
    Profile().idNextSkin = 4;
    Profile().adsNextSkin = true;
    // Kept to show that the claim leaves the background alone: skin 4 is a tube and must change
    // curBottle only.
    const int32_t theme = Profile().curTheme;
    ShowWin();
    Run("wait 2.5\npress btnClaimAdsSkin\nwait 0.5");
    EXPECT_EQ(hooks.placements, std::vector<std::string>{"ra_get_theme"});
    const DataUser stored = Stored();
    EXPECT_EQ(stored.curBottle, 4);
    EXPECT_EQ(stored.curTheme, theme);
    EXPECT_TRUE(Win().popupShown());
}

TEST_F(RewardsFlow, TheAdButtonPaysItsGemsOnceAndGoesOnAfterOneAndAHalfSeconds) {
    ShowWin();
    Run("wait 1.5");
    // One of three random amounts; the button's text and the stored gems must both match the one
    // drawn.
    const int amount = Win().levelPassedReward;
    EXPECT_TRUE(amount == 30 || amount == 40 || amount == 50) << amount;
    EXPECT_EQ(Text("txtBtnAds"), "+" + std::to_string(amount));
    const uint32_t board = gm().boardSerial();
    // Three taps with no time between them: the first is paid and locks out the other two. At 1.2
    // s the old board is still there, and the wait of 0.5 s below passes the 1.5 s mark.
    Run("press btnAdsWinReward\npress btnNext\npress btnAdsWinReward\nwait 1.2");
    EXPECT_EQ(hooks.placements, std::vector<std::string>{"ra_end_game"});
    EXPECT_EQ(Stored().coin, amount);
    EXPECT_EQ(hooks.events, std::vector<std::string>{"show_reward_ad_win_reward"});
    EXPECT_EQ(gm().boardSerial(), board) << "not before 1.5 s, and the Next tap was locked out";
    Run("wait 0.5");
    EXPECT_NE(gm().boardSerial(), board);
    EXPECT_FALSE(gm().IsWinScreenShown());
}

TEST_F(RewardsFlow, ALateRewardOrAPendingHandOffDoesNothingOnceTheBoardMovedOn) {
    // In this mode the reward is held back until PayHeld, as with an ad that ends after the player
    // has moved on.
    hooks.mode = test_support::RewardHooks::Mode::Hold;
    ShowWin();
    // While the ad is unpaid, Next still works, unlike in the test above where the paid reward
    // locked it.
    Run("wait 1.5\npress btnAdsWinReward\npress btnNext\nwait 0.2");
    const uint32_t next = gm().boardSerial();
    // The reward now belongs to a board that is gone. It must neither add gems nor start its own
    // move to the next level, and the 2 s wait outlasts the 1.5 s that move would take.
    hooks.PayHeld();
    Run("wait 2");
    EXPECT_EQ(gm().boardSerial(), next) << "Next ran once";
    EXPECT_EQ(Stored().coin, 0);

    Profile().currentLevelChest = 3;
    ShowWin();
    Run("wait 1.2");  // the bar is full, the chest a second away
    // Moves on while the chest is pending. It was due about 2 s after Show, which the next wait
    // passes, so a hand-off that was not dropped would show up.
    gm().Next();
    Run("wait 2");
    EXPECT_FALSE(Chest().shown()) << "no chest over the next level";
    EXPECT_FALSE(gm().IsWinScreenShown());
}

TEST_F(RewardsFlow, ClaimAllPaysTheItemForEachAdWatched) {
    Profile().currentLevelChest = 3;
    ShowWin();
    Run("wait 5");
    ASSERT_TRUE(Chest().rewardShown());
    const bool tube = Chest().rewardAddStick > 0;
    // The chest's item is random, so the setting to watch is chosen from what it drew.
    const ms::IntSetting& count = tube ? ms::kAmountExtraTube : ms::kAmountUndo;
    const int before = ms::Get(count);
    // Unlike the other ad buttons here, this one may be used again: each ad pays the same item
    // once more, so two taps add 2 and log two events.
    Run("press btnClaimAll\npress btnClaimAll");
    EXPECT_EQ(ms::Get(count), before + 2);
    EXPECT_EQ(hooks.events.size(), 2u);
    EXPECT_TRUE(Chest().shown()) << "the popup stays open";
}

TEST_F(RewardsFlow, TheFreeGemPopupPaysFiftyGemsForAnAdAndClosesEitherWay) {
    auto& popup = *E().FindObjectOfType<gameplay::RewardControl>(true);
    // The popup is opened directly, so the test fills in the context that it works with: engine,
    // play, hooks and profile.
    gameplay::SceneContext ctx;
    ctx.engine = &E();
    ctx.play = &gm();
    ctx.hooks = &hooks;
    ctx.profile = &UserDataManager::Instance();
    gameplay::OpenFreeGemPopup(popup, ctx);
    Run("wait 0.5");
    ASSERT_TRUE(popup.shown());
    EXPECT_EQ(Text("textFreeGem"), "+50 gems");
    // The second tap comes before the popup has closed and must not ask for another ad.
    Run("press btnUseFreeGem\npress btnUseFreeGem\nwait 0.5");
    EXPECT_EQ(hooks.placements, std::vector<std::string>{"ra_free_gem"}) << "asked once";
    EXPECT_EQ(Stored().coin, gameplay::kFreeGemAmount);
    EXPECT_FALSE(popup.shown());

    // Opened again to close it without an ad: the stored gems must stay at the amount of the first
    // round.
    gameplay::OpenFreeGemPopup(popup, ctx);
    Run("wait 0.5\npress btnCloseFreeGem\nwait 0.5");
    EXPECT_FALSE(popup.shown());
    EXPECT_EQ(Stored().coin, gameplay::kFreeGemAmount) << "closed: nothing asked, nothing paid";
    EXPECT_FALSE(session->engine().ActiveSelf(gm().objBlockRaycast)) << "the blocker let go";
}

TEST_F(RewardsFlow, TheConfettiFallsOverAPanelThatStandsStill) {
    // The renderer keeps a still leading part of the draw list as one
    // picture: the panel gets into it only if the confetti, which moves for
    // a second more, is drawn after it. The popup's own items are compared
    // (the board under it has its guide's hand moving).
    Profile().level = 6;
    // Level 6 with a target of 8 fills the skin bar to 3 of 5 and the chest to 1 of 4. Neither is
    // full, so no other popup replaces this one while its frames are compared.
    Profile().nextLevelSkin = 8;
    ShowWin();
    // Climbs from a node through its parents until it meets root. A node counts as being under
    // itself, and a chain that ends without root gives false.
    auto under = [&](engine::NodeId n, engine::NodeId root) {
        for (; n; n = E().Parent(n))
            if (n == root)
                return true;
        return false;
    };
    engine::DrawList all, popup;
    engine::StillPrefix still;
    int prefix = 0;
    // Every frame has to be fed to the same StillPrefix, since stillness shows only by comparing
    // frames. The value that counts is the one left after the last.
    for (int frame = 0; frame < 80; ++frame) {  // the clip, both bars, their texts
        E().Step(gameplay::HeadlessSession::kFrame);
        all.Build(E());
        popup.items.clear();
        // Filtering keeps the draw order, so prefix and the indexes found below refer to the same
        // list.
        for (const engine::DrawItem& item : all.items)
            if (under(item.node, Win().node()))
                popup.items.push_back(item);
        prefix = still.Update(popup);
    }
    // -1 means not found. The last panel item and the first particle are the pair that matters: if
    // these two are in order, every panel item comes before every particle.
    int lastPanel = -1, firstConfetti = -1;
    for (int i = 0; i < static_cast<int>(popup.items.size()); ++i) {
        const engine::DrawItem& item = popup.items[static_cast<size_t>(i)];
        if (under(item.node, Win().animator))
            lastPanel = i;
        if (item.kind == engine::DrawItem::Kind::Particle && firstConfetti < 0)
            firstConfetti = i;
    }
    // Without these two checks a missing panel, left at -1, would let the comparisons below pass
    // with nothing compared.
    ASSERT_GE(lastPanel, 0);
    ASSERT_GE(firstConfetti, 0) << "the confetti still falls";
    EXPECT_GT(firstConfetti, lastPanel) << "drawn over the panel";
    // prefix is a number of items and lastPanel an index, so the greater-than includes the last
    // panel item: with lastPanel at 11, at least 12 items must be still.
    EXPECT_GT(prefix, lastPanel) << "the whole panel stands still";
}

}  // namespace
