#include "ads/iaa_controller.h"

#include <gtest/gtest.h>

#include "support/ads_fixture.h"

using InAppAdvertising::AdsStatus;
using InAppAdvertising::IAAController;
using platform::SimFormat;
using platform::SimNetwork;

namespace {

class IAAControllerTest : public test_support::AdsFixture {};

TEST_F(IAAControllerTest, PriorityTableSetsFormatFlags) {
    table = {-100, 1, 1, -100, 1, 0, 0, -99};
    Boot();
    EXPECT_FALSE(max->UseAppOpenAds);
    EXPECT_TRUE(admob->UseAppOpenAds);
    EXPECT_FALSE(max->UseInterstitialAds);
    EXPECT_TRUE(admob->UseInterstitialAds);
    EXPECT_TRUE(max->UseRewardsAds);
    EXPECT_TRUE(admob->UseRewardsAds);
    EXPECT_TRUE(max->UseBanner);
    EXPECT_FALSE(admob->UseBanner);
    Advance(3);
    // Rewarded: network 1 first.
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
    EXPECT_EQ(admob->m_RewardAds->status, AdsStatus::SHOWING);
    EXPECT_EQ(max->m_RewardAds->status, AdsStatus::READY);
}

TEST_F(IAAControllerTest, GateTable) {
    struct Case {
        const char* name;
        int fullads, lvl;
        bool remove;
        bool ads, banner;
    } cases[] = {
        {"open", 1, 4, false, true, true},
        {"level below levelUnlockAds", 1, 3, false, false, true},
        {"remove ads bought", 1, 10, true, false, false},
        {"fullads_enable off", 0, 10, false, false, false},
    };
    Boot();
    for (const Case& c : cases) {
        gate.fullads_enable = c.fullads;
        level = c.lvl;
        removeAds = c.remove;
        EXPECT_EQ(controller->IsEnableAds(), c.ads) << c.name;
        EXPECT_EQ(controller->IsEnableBanner(), c.banner) << c.name;
    }
}

TEST_F(IAAControllerTest, ClosedGateShowsNothingAndSendsNothingButRewardedStillWorks) {
    level = 0;
    Boot();
    Advance(3);
    int done = 0;
    controller->ShowInterstitialAds(Count(done), "full_endgame", false);
    controller->ShowAppOpenAds(Count(done), "return_game", false);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(adStatus.empty());
    EXPECT_FALSE(simulation->Screen());
    int paid = 0;
    controller->ShowRewardAds(nullptr, Count(paid), "ra_undo");
    Advance(1);
    ASSERT_TRUE(simulation->Screen());
    EXPECT_EQ(simulation->Screen()->format, SimFormat::Rewarded);
}

TEST_F(IAAControllerTest, InterstitialRunsCallbackOnceAndStartsTheInterval) {
    Boot();
    Advance(3);
    int done = 0;
    controller->ShowInterstitialAds(Count(done), "full_endgame", false);
    EXPECT_EQ(controller->NextTimeShowAds(), InAppAdvertising::IAAController::kTimerClosed);
    EXPECT_TRUE(shield);
    Advance(1);
    ASSERT_TRUE(simulation->Screen());
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(simulation->Close());
    Advance(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(shield);
    EXPECT_EQ(fullAds, 1);
    EXPECT_EQ(adStatus.back(), "_force_ads full_endgame _succeed");
    const double closedAt = clock;
    EXPECT_NEAR(controller->NextTimeShowAds(), closedAt + 60, 0.1);
    // Within the interval: callback at once, nothing shown, nothing sent.
    Advance(5);
    const size_t events = adStatus.size();
    controller->ShowInterstitialAds(Count(done), "full_replay", false);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(adStatus.size(), events);
    Advance(1);
    EXPECT_FALSE(simulation->Screen());
}

TEST_F(IAAControllerTest, RewardedCloseStartsTheIntervalAndPaysOnlyAtTheEnd) {
    Boot();
    Advance(3);
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
    Advance(1);
    ASSERT_TRUE(simulation->Close());  // early: nothing earned
    Advance(0.5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(rewardAds, 0);
    int inter = 0;
    Advance(3);
    controller->ShowInterstitialAds(Count(inter), "full_endgame", false);
    EXPECT_EQ(inter, 1);
    Advance(1);
    EXPECT_FALSE(simulation->Screen());  // refused: within the interval

    Advance(10);
    controller->ShowRewardAds(Count(done), Count(paid), "ra_skip_level");
    Advance(1);
    ASSERT_TRUE(simulation->WatchToEnd());
    Advance(0.5);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(rewardAds, 1);
    EXPECT_EQ(milestones.back(), "fs_reward_ad_success_1");
    EXPECT_EQ(adStatus.back(), "_ads_reward ra_skip_level _succeed");
}

TEST_F(IAAControllerTest, SecondRewardedRequestWhileOneIsOpenIsRefusedSilently) {
    Boot();
    Advance(3);
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
    controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");  // a double tap
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(adStatus.empty());
    EXPECT_TRUE(messages.empty()) << "the ad on screen is the answer: no toast";
    Advance(1);
    simulation->WatchToEnd();
    Advance(0.5);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(done, 2);
}

TEST_F(IAAControllerTest, NothingLoadedSendsFailAndRunsCallback) {
    sim.At(SimNetwork::Max, SimFormat::Rewarded).fillRate = 0;
    sim.At(SimNetwork::AdMob, SimFormat::Rewarded).fillRate = 0;
    Boot();
    Advance(3);
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_extra_tube");
    controller->ShowInterstitialAds(Count(done), "full_endgame", false);
    EXPECT_EQ(done, 1);  // the interstitial is loaded; it is showing
    EXPECT_EQ(adStatus.front(), "_ads_reward ra_extra_tube _fail");
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(messages, std::vector<std::string>{IAAController::kRewardNotReady});
}

TEST_F(IAAControllerTest, ARewardedAdAskedForBeforeItLoadedSaysSoAndLaterShows) {
    Boot();  // every format loads in 1 s
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_hint");
    EXPECT_EQ(done, 1);
    EXPECT_EQ(messages, std::vector<std::string>{IAAController::kRewardNotReady});
    Advance(3);
    controller->ShowRewardAds(Count(done), Count(paid), "ra_hint");
    EXPECT_EQ(messages.size(), 1u) << "a loaded ad shows, with no toast";
    EXPECT_TRUE(controller->IsAdInFlight());
}

TEST_F(IAAControllerTest, EveryCallbackRunsOnceUnderEachFault) {
    struct Case {
        const char* name;
        SimNetwork net;
        SimFormat format;
        void (*configure)(platform::SimFormatConfig&);
        int answer;  // 0 close, 1 watch to end, 2 fail, 3 nothing (watchdog)
        int paid;
        const char* lastStatus;
    } cases[] = {
        {"MAX display fails", SimNetwork::Max, SimFormat::Interstitial,
         [](platform::SimFormatConfig& c) { c.displayFailRate = 1; }, 3, 0,
         "_force_ads full_endgame _fail"},
        {"MAX never closes", SimNetwork::Max, SimFormat::Interstitial,
         [](platform::SimFormatConfig& c) { c.neverCloses = true; }, 0, 0,
         "_force_ads full_endgame _fail"},
        {"MAX rewarded never closes after its reward", SimNetwork::Max, SimFormat::Rewarded,
         [](platform::SimFormatConfig& c) { c.neverCloses = true; }, 1, 1,
         "_ads_reward ra_undo _fail"},
        {"MAX rewarded fails on screen", SimNetwork::Max, SimFormat::Rewarded,
         [](platform::SimFormatConfig&) {}, 2, 0, "_ads_reward ra_undo _fail"},
        {"AdMob rewarded fails on screen", SimNetwork::AdMob, SimFormat::Rewarded,
         [](platform::SimFormatConfig&) {}, 2, 0, "_ads_reward ra_undo_admob _fail"},
        {"AdMob rewarded never closes", SimNetwork::AdMob, SimFormat::Rewarded,
         [](platform::SimFormatConfig& c) { c.neverCloses = true; }, 0, 0,
         "_ads_reward ra_undo_admob _fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        adStatus.clear();
        sim = {};
        table = c.net == SimNetwork::AdMob ? std::vector<int32_t>{-100, 1, 0, -99, 1, -100, 0, -99}
                                           : std::vector<int32_t>{-100, 1, 0, -99, 0, 1, 0, -99};
        c.configure(sim.At(c.net, c.format));
        Boot(30.0f);
        Advance(4);
        int done = 0, paid = 0;
        if (c.format == SimFormat::Rewarded)
            controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
        else
            controller->ShowInterstitialAds(Count(done), "full_endgame", false);
        Advance(1);
        if (c.answer == 0)
            simulation->Close();
        else if (c.answer == 1)
            simulation->WatchToEnd();
        else if (c.answer == 2)
            simulation->FailDisplay();
        Advance(40);  // past the watchdog
        EXPECT_EQ(done, 1);
        EXPECT_EQ(paid, c.paid);
        EXPECT_FALSE(shield);
        EXPECT_FALSE(controller->IsAdInFlight());
        EXPECT_LT(controller->NextTimeShowAds(), clock + 61);
        ASSERT_FALSE(adStatus.empty());
        EXPECT_EQ(adStatus.back(), c.lastStatus);
        // A late report of the settled ad changes nothing.
        simulation->Close();
        Advance(1);
        EXPECT_EQ(done, 1);
    }
}

TEST_F(IAAControllerTest, MaxRewardReportedAfterTheClosePaysOnce) {
    Boot();
    Advance(3);
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
    Advance(1);
    simulation->Close();  // before the countdown: the SDK has not rewarded yet
    Advance(0.2);
    EXPECT_EQ(done, 1);
    // MAX may report the reward after the close: it pays, once.
    max->m_RewardAds->RewardOnRewardedAdReceivedRewardEvent();
    max->m_RewardAds->RewardOnRewardedAdReceivedRewardEvent();
    Advance(0.2);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rewardAds, 1);
}

// Real SDKs may deliver the earned reward after the close event.
TEST_F(IAAControllerTest, ARewardTheSdkReportsAfterTheClosePaysOnce) {
    for (SimNetwork net : {SimNetwork::Max, SimNetwork::AdMob}) {
        SCOPED_TRACE(platform::SimNetworkName(net));
        TearDown();
        SetUp();
        sim = {};
        sim.At(net, SimFormat::Rewarded).rewardAfterClose = true;
        table = net == SimNetwork::AdMob ? std::vector<int32_t>{-100, 1, 0, -99, -100, 1, 0, -99}
                                         : std::vector<int32_t>{-100, 1, 0, -99, 0, -99, 0, -99};
        Boot();
        Advance(3);
        int done = 0, paid = 0;
        controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
        Advance(1);
        ASSERT_TRUE(simulation->WatchToEnd());
        Advance(1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(paid, 1);
        // A second show's reward is its own: the first ad's report is spent.
        Advance(62);
        controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
        Advance(1);
        simulation->Close();  // early: nothing earned
        Advance(1);
        EXPECT_EQ(done, 2);
        EXPECT_EQ(paid, 1);
    }
}

// status_internet only where the record's table sets it; unset is left out.
TEST_F(IAAControllerTest, AdStatusCarriesTheInternetStatusOnlyWhereItIsSet) {
    struct Case {
        const char* name;
        SimNetwork net;
        SimFormat format;
        int answer;  // 0 close, 1 watch to end, 2 fail
        const char* status;
        const char* internet;
    } cases[] = {
        {"MAX interstitial closed", SimNetwork::Max, SimFormat::Interstitial, 0,
         "_force_ads full_endgame _succeed", "NONE"},
        {"MAX interstitial failed", SimNetwork::Max, SimFormat::Interstitial, 2,
         "_force_ads full_endgame _fail", "_yes"},
        {"MAX reward paid", SimNetwork::Max, SimFormat::Rewarded, 1, "_ads_reward ra_undo _succeed",
         "NONE"},
        {"MAX rewarded failed", SimNetwork::Max, SimFormat::Rewarded, 2,
         "_ads_reward ra_undo _fail", "_yes"},
        {"AdMob app-open closed", SimNetwork::AdMob, SimFormat::AppOpen, 0,
         "_force_ads Open_Ads_openads_admob _succeed", "_yes"},
        {"AdMob interstitial closed", SimNetwork::AdMob, SimFormat::Interstitial, 0,
         "_force_ads full_endgame_admob _succeed", "NONE"},
        {"AdMob interstitial failed", SimNetwork::AdMob, SimFormat::Interstitial, 2,
         "_force_ads full_endgame_admob _fail", "_yes"},
        {"AdMob rewarded closed", SimNetwork::AdMob, SimFormat::Rewarded, 0,
         "_ads_reward ra_undo_admob _succeed", "NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        adStatus.clear();
        adInternet.clear();
        sim = {};
        const bool admob = c.net == SimNetwork::AdMob;
        table = {-100, 1,  admob ? -100 : 0, admob ? 1 : -99, admob ? -100 : 0, admob ? 1 : -99,
                 0,    -99};
        Boot();
        Advance(3);
        if (c.format == SimFormat::Rewarded)
            controller->ShowRewardAds(
                nullptr, [] {}, "ra_undo");
        else if (c.format == SimFormat::AppOpen)
            controller->ShowAppOpenAds(nullptr, "Open_Ads", false);
        else
            controller->ShowInterstitialAds(nullptr, "full_endgame", false);
        Advance(1);
        if (c.answer == 0)
            simulation->Close();
        else if (c.answer == 1)
            simulation->WatchToEnd();
        else
            simulation->FailDisplay();
        Advance(1);
        ASSERT_FALSE(adStatus.empty());
        EXPECT_EQ(adStatus.back(), c.status);
        EXPECT_EQ(adInternet.back(), c.internet);
    }
    // No network can take it while the device is offline: "_no".
    TearDown();
    SetUp();
    sim = {};
    sim.At(SimNetwork::Max, SimFormat::Rewarded).fillRate = 0;
    bool online = false;
    InAppAdvertising::IAAController::SetInternetReachability([&] { return online; });
    Boot();
    Advance(3);
    controller->ShowRewardAds(
        nullptr, [] {}, "ra_undo");
    InAppAdvertising::IAAController::SetInternetReachability(nullptr);
    EXPECT_EQ(adStatus.back(), "_ads_reward ra_undo _fail");
    EXPECT_EQ(adInternet.back(), "_no");
}

// The game's watchdog: an ad still on screen is being watched, not lost.
TEST_F(IAAControllerTest, TheWatchdogWaitsWhileTheAdIsOnScreen) {
    watchdogWaitsOnScreen = true;
    Boot(5.0f);
    Advance(3);
    int done = 0;
    controller->ShowInterstitialAds(Count(done), "full_endgame", false);
    Advance(12);  // the player looks at it past two watchdog rounds
    EXPECT_TRUE(controller->IsAdInFlight());
    EXPECT_EQ(done, 0);
    simulation->Close();
    Advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(adStatus.back(), "_force_ads full_endgame _succeed");
}

// Owner-bound callbacks: the scene object that asked goes while its ad
// plays, so neither of its callbacks runs, yet the ad settles; once the ad
// system's own scene object goes, its queued steps (the reload) are dropped.
TEST_F(IAAControllerTest, CallbacksOfAGoneSceneObjectDoNothing) {
    Boot();
    Advance(3);
    int done = 0, paid = 0;
    controller->ShowRewardAds(scene.Bind(sceneNode, Count(done)),
                              scene.Bind(sceneNode, Count(paid)), "ra_undo");
    Advance(1);
    scene.Destroy(sceneNode);
    ASSERT_TRUE(simulation->WatchToEnd());
    Advance(0.5);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(paid, 0);
    EXPECT_FALSE(controller->IsAdInFlight());
    EXPECT_FALSE(shield);

    scene.Destroy(adsNode);
    Advance(5);
    EXPECT_EQ(max->m_RewardAds->status, AdsStatus::WAIT_LOADING) << "its reload went with it";
}

TEST_F(IAAControllerTest, AdMobCallbacksOnAWorkerThreadReachTheMainThread) {
    threadedWorker = true;
    table = {-100, 1, -100, 1, -100, 1, 0, -99};  // AdMob full-screen, MAX banner
    Boot();
    Advance(3);
    EXPECT_EQ(admob->m_RewardAds->status, AdsStatus::READY);
    int done = 0, paid = 0;
    controller->ShowRewardAds(Count(done), Count(paid), "ra_undo");
    Advance(1);
    simulation->WatchToEnd();
    Advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(paid, 1);
    EXPECT_GT(settings().GetFloat("Total_Revenue_RewardAd", 0), 0.0f);
    EXPECT_EQ(adStatus.back(), "_ads_reward ra_undo_admob _succeed");
}

// A network that reports its ad closed inside the show call itself.
class ClosesAtOnce final : public InAppAdvertising::AdsNetworkManager {
  public:
    InAppAdvertising::IAAController* controller = nullptr;
    void Initialization() override {}
    bool IsAdsShowing() const override { return false; }
    bool ShowAppOpenAds(InAppAdvertising::AdAction cb, const std::string& p) override {
        return ShowInterstitialAds(std::move(cb), p);
    }
    bool ShowInterstitialAds(InAppAdvertising::AdAction cb, const std::string&) override {
        controller->HideAdsAction();
        if (cb)
            cb();
        return true;
    }
    bool ShowRewardsAds(InAppAdvertising::AdAction cb, InAppAdvertising::AdAction,
                        const std::string& p) override {
        return ShowInterstitialAds(std::move(cb), p);
    }
    bool SetActiveBanner(bool) override { return false; }
    void FillGUIContent(std::vector<std::vector<std::string>>&, int) const override {}
};

TEST_F(IAAControllerTest, AdapterClosingInsideShowLeavesTheTimerCounting) {
    ClosesAtOnce net;
    InAppAdvertising::IAAControllerDef d;
    d.dispatcher = &dispatcher;
    d.gateValues = [this] { return gate; };
    d.profileLevel = [] { return 10; };
    d.networks = {&net};
    d.activeNetwork = {0, 0, 0, 0};
    InAppAdvertising::IAAController c(d);
    net.controller = &c;
    c.Start();
    clock = 100;
    for (int kind = 0; kind < 2; ++kind) {
        int done = 0;
        if (kind == 0)
            c.ShowInterstitialAds(Count(done), "full_endgame", false);
        else
            c.ShowRewardAds(Count(done), nullptr, "ra_undo");
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(c.NextTimeShowAds(), clock + 60, 0.01);
        EXPECT_FALSE(c.IsAdInFlight());
        clock += 100;
    }
}

TEST_F(IAAControllerTest, BannerTapSkipsOneComebackAd) {
    table = {-100, 1, 0, -99, 0, 1, 0, -99};
    Boot();
    Advance(5);
    EXPECT_TRUE(simulation->BannerVisible());
    ASSERT_TRUE(simulation->ClickBanner());
    controller->OnApplicationFocus(true);
    Advance(1);
    EXPECT_FALSE(simulation->Screen());
    controller->OnApplicationFocus(true);
    Advance(1);
    ASSERT_TRUE(simulation->Screen());
    EXPECT_EQ(simulation->Screen()->network, SimNetwork::AdMob);
    EXPECT_EQ(simulation->Screen()->format, SimFormat::AppOpen);
}

TEST_F(IAAControllerTest, IsAdsShowingNeedsEveryNetwork) {
    Boot();
    Advance(3);
    controller->ShowInterstitialAds(nullptr, "full_endgame", false);
    EXPECT_TRUE(max->IsAdsShowing());
    EXPECT_FALSE(controller->IsAdsShowing());
}

TEST_F(IAAControllerTest, InterstitialMilestonesAtFives) {
    Boot();
    for (int i = 0; i < 10; ++i)
        controller->AdsInterstitialShowSuccess();
    EXPECT_EQ(milestones,
              (std::vector<std::string>{"fs_force_ad_success_5", "fs_force_ad_success_10"}));
}

}  // namespace
