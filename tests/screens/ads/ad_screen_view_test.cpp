#include "screens/ads/ad_screen_view.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ads/ads_system.h"
#include "core/main_thread_dispatcher.h"
#include "engine/engine.h"
#include "support/test_support.h"

namespace {

class AdScreenViewTest : public test_support::MemorySettingsFixture {
  protected:
    bool neverCloses = false;  // the interstitial's SDK never reports its close

    void SetUp() override {
        MemorySettingsFixture::SetUp();
        std::ofstream(dir.path() / "sim.json")
            << R"({"max": {"interstitial": {"countdown": 2, "loadLatency": 0.5,
                                           "neverCloses": )"
            << (neverCloses ? "true" : "false")
            << R"(}, "rewarded": {"countdown": 3, "loadLatency": 0.5}}})";
        dispatcher.SetReady(true);
        InAppAdvertising::AdsSystemDef def;
        def.simConfigPath = (dir.path() / "sim.json").string();
        def.workerThread = false;
        def.dispatcher = &dispatcher;
        def.controller.gateValues = [] { return InAppAdvertising::AdGateValues{1, 0, 60}; };
        def.controller.profileLevel = [] { return 10; };
        def.controller.activeNetwork = {-100, -99, 0, -99, 0, -99, 0, -99};
        auto s = InAppAdvertising::AdsSystem::Create(std::move(def));
        ASSERT_TRUE(s.ok()) << s.error();
        system = std::move(*s);
        system->controller().SetOwner(e.OwnerOf(e.CreateNode("IAAController")));
        system->Start();
        view = InAppAdvertising::BuildAdScreens(e);
        ASSERT_NE(view, nullptr);
        Step(2);
    }
    void TearDown() override {
        system.reset();
        MemorySettingsFixture::TearDown();
    }
    void Step(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            e.Step(1.0f / 60);
            dispatcher.Update(1.0 / 60);
        }
    }
    bool Shown(engine::NodeId n) { return e.ActiveInHierarchy(n); }
    std::string Text(engine::NodeId n) { return e.Get(n)->text->text; }

    test_support::TempDir dir;
    engine::Engine e;
    core::MainThreadDispatcher dispatcher{[this] { return e.clock().realtimeSinceStartup; }};
    std::unique_ptr<InAppAdvertising::AdsSystem> system;
    InAppAdvertising::AdScreenView* view = nullptr;
};

TEST_F(AdScreenViewTest, InterstitialClosesOnlyAfterItsCountdown) {
    int done = 0;
    system->controller().ShowInterstitialAds([&] { ++done; }, "full_endgame", false);
    Step(0.2f);
    EXPECT_TRUE(Shown(view->objLoadingAdsShield));  // opening: taps blocked
    Step(0.5f);
    ASSERT_TRUE(Shown(view->adScreen));
    EXPECT_FALSE(Shown(view->btnCloseAd));
    EXPECT_EQ(Text(view->txtAdCountdown), "Close in 2 s");
    Step(2.1f);
    ASSERT_TRUE(Shown(view->btnCloseAd));
    e.PostTapOn(view->btnCloseAd);
    Step(0.2f);
    EXPECT_FALSE(Shown(view->adScreen));
    EXPECT_FALSE(Shown(view->objLoadingAdsShield));
    EXPECT_EQ(done, 1);
}

TEST_F(AdScreenViewTest, RewardedPaysOnlyWhenItsCountdownEnds) {
    int paid = 0;
    system->controller().ShowRewardAds(
        nullptr, [&] { ++paid; }, "ra_undo");
    Step(1.0f);
    ASSERT_TRUE(Shown(view->adScreen));
    EXPECT_TRUE(Shown(view->btnCloseAd));  // may be left early, for nothing
    EXPECT_EQ(Text(view->txtAdCountdown), "Reward in 3 s");
    Step(3.0f);
    EXPECT_EQ(Text(view->txtAdCountdown), "Reward earned");
    e.PostTapOn(view->btnCloseAd);
    Step(0.3f);
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(Shown(view->adScreen));
}

// The SDK never reports the close: the player is not left behind the shield
// until a watchdog runs out. The ad screen comes back with its close button,
// which ends the ad whatever the SDK does.
class SilentAdScreenViewTest : public AdScreenViewTest {
  protected:
    void SetUp() override {
        neverCloses = true;
        AdScreenViewTest::SetUp();
    }
};

TEST_F(SilentAdScreenViewTest, AnAdWhoseCloseIsNeverReportedKeepsItsCloseButton) {
    // The longest simulated ad (the 5 s countdown of the formats left at
    // their defaults), the show delay and the margin: not two minutes.
    EXPECT_FLOAT_EQ(system->controller().ShowWatchdogSeconds(), 5.0f + 0.5f + 10.0f);
    int done = 0;
    system->controller().ShowInterstitialAds([&] { ++done; }, "full_endgame", false);
    Step(3.0f);
    ASSERT_TRUE(Shown(view->btnCloseAd));
    e.PostTapOn(view->btnCloseAd);  // the SDK closes it and says nothing
    Step(0.1f);
    EXPECT_FALSE(system->simulation().Screen().has_value());
    Step(0.6f);
    EXPECT_TRUE(Shown(view->adScreen));
    EXPECT_FALSE(Shown(view->objLoadingAdsShield));
    ASSERT_TRUE(Shown(view->btnCloseAd));
    EXPECT_EQ(done, 0);
    e.PostTapOn(view->btnCloseAd);
    Step(0.2f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(system->controller().IsAdInFlight());
    EXPECT_FALSE(Shown(view->adScreen));
    EXPECT_FALSE(Shown(view->objLoadingAdsShield));
}

}  // namespace
