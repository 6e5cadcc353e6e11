#include "ads/ads_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/main_thread_dispatcher.h"
#include "engine/engine.h"
#include "platform/reachability.h"
#include "support/test_support.h"

namespace {

// The desktop's device facts reach the game through the ad system's scene
// object: the locale's language (the location check's test) and the
// outcome of the last request (status_internet, the offline retry).
class AdsSystemTest : public test_support::MemorySettingsFixture {
  protected:
    void SetUp() override {
        MemorySettingsFixture::SetUp();
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* v = std::getenv(var))
                saved_.emplace_back(var, v);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        std::ofstream(dir.path() / "sim.json")
            << R"({"max": {"rewarded": {"fillRate": 0, "loadLatency": 0.5}}})";
        dispatcher.SetReady(true);
        InAppAdvertising::AdsSystemDef def;
        def.simConfigPath = (dir.path() / "sim.json").string();
        def.workerThread = false;
        def.dispatcher = &dispatcher;
        def.controller.activeNetwork = {-100, -99, 0, -99, 0, -99, 0, -99};
        def.controller.logAdStatus = [this](const Analytics::Feature_AD_STATUS& r) {
            for (const auto& p : r.Properties())
                if (std::string_view(p.name) == "status_internet")
                    internet.push_back(p.value.value_or(""));
        };
        auto s = InAppAdvertising::AdsSystem::Create(std::move(def));
        ASSERT_TRUE(s.ok()) << s.error();
        system = std::move(*s);
    }
    void TearDown() override {
        engine.reset();
        system.reset();
        platform::ReportReachability(true);
        unsetenv("LANG");
        for (const auto& [k, v] : saved_)
            setenv(k.c_str(), v.c_str(), 1);
        MemorySettingsFixture::TearDown();
    }
    void Wake() {
        engine = std::make_unique<engine::Engine>(engine::EngineDef{.loadAssets = false});
        InAppAdvertising::EnsureAdsControllerObject(*engine);
        engine->Step(1.0f / 60);
    }

    test_support::TempDir dir;
    core::MainThreadDispatcher dispatcher{[this] { return clock; }};
    double clock = 0;
    std::unique_ptr<InAppAdvertising::AdsSystem> system;
    std::unique_ptr<engine::Engine> engine;
    std::vector<std::string> internet;

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(AdsSystemTest, TheSystemLanguageComesFromTheLocale) {
    setenv("LANG", "vi_VN.UTF-8", 1);
    Wake();
    EXPECT_EQ(engine->platform().systemLanguage, "Vietnamese");
}

TEST_F(AdsSystemTest, ReachabilityFollowsTheLastRequest) {
    Wake();
    EXPECT_TRUE(InAppAdvertising::IAAController::ConnectInternet());
    platform::ReportReachability(false);  // a request found no network
    EXPECT_FALSE(InAppAdvertising::IAAController::ConnectInternet());
    system->controller().ShowRewardAds(
        nullptr, [] {}, "ra_undo");  // nothing loaded
    ASSERT_EQ(internet.size(), 1u);
    EXPECT_EQ(internet[0], "_no");
    platform::ReportReachability(true);
    EXPECT_TRUE(InAppAdvertising::IAAController::ConnectInternet());
}

}  // namespace
