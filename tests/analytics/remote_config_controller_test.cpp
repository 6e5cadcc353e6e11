/*
 * Checks how remote values reach the controller's fields and the settings store, and what a launch
 * uses when no fetch succeeds. Most tests use a scripted client, and the last one runs the desktop
 * client against a local server. A launch builds a new engine, attaches the controller and then
 * steps the engine and the dispatcher in turn, since fetch results are handled across those
 * frames. Settings last from one launch to the next within a test, which is how an offline start
 * finds earlier values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/remote_config_controller.h"
#include "base/log.h"
#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "platform/remote_config_client.h"
#include "support/local_http_server.h"
#include "support/recording_telemetry.h"
#include "support/temp_dir.h"

namespace {

using Analytics::RemoteConfigController;

// Installs in-memory settings and recording or scripted clients in the global slots for each test,
// then empties those slots again.
class RemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base::log::SetMinLevel(base::LogLevel::Error);
        core::InstallSettings(core::MakeMemorySettingsStore());
        // One recorder serves as both the analytics and the attribution client, so its event list
        // holds what either of them receives.
        telemetry = std::make_shared<test_support::RecordingTelemetry>();
        platform::InstallAnalyticsClient(telemetry);
        platform::InstallAttributionClient(telemetry);
        remote = std::make_shared<test_support::ScriptedRemoteConfig>();
        platform::InstallRemoteConfigClient(remote);
        core::MainThreadDispatcher::Instance().SetReady(true);
    }
    void TearDown() override {
        // The engine goes first, while the clients and settings its objects may use are still
        // installed.
        engine.reset();
        core::MainThreadDispatcher::Instance().SetReady(false);
        platform::InstallRemoteConfigClient(nullptr);
        platform::InstallAnalyticsClient(nullptr);
        platform::InstallAttributionClient(nullptr);
        core::InstallSettings(nullptr);
        base::log::SetMinLevel(base::LogLevel::Info);
    }
    // One launch: a fresh controller runs its start and its continuations
    // (the settings store stays: it is the installation).
    RemoteConfigController* Launch() {
        // The new engine is built before the assignment destroys the old one, but the old one is
        // gone by the time the controller is ensured. Fetch the controller pointer again after
        // each launch.
        engine = std::make_unique<engine::Engine>(engine::EngineDef{.loadAssets = false});
        Analytics::EnsureRemoteConfigController(*engine);
        for (int i = 0; i < 5; ++i) {
            // The engine steps before the dispatcher, so work queued during a frame can run in
            // that same frame.
            engine->Step(1.0f / 60);
            core::MainThreadDispatcher::Instance().Update(1.0 / 60);
        }
        return RemoteConfigController::Instance();
    }

    std::shared_ptr<test_support::RecordingTelemetry> telemetry;
    std::shared_ptr<test_support::ScriptedRemoteConfig> remote;
    std::unique_ptr<engine::Engine> engine;
};

TEST_F(RemoteConfigTest, AFetchedValueIsAppliedAtOnceStoredAndUsedOfflineNextRun) {
    // Only two keys are answered. timeAdsForce is missing, so it keeps 30, and that default is
    // written to the store as well.
    remote->answer.entries = {{"levelUnlockAds", "2.9"}, {"taichi_threshold", "0.05"}};
    core::Settings().SetInt("count_ss", 3);
    RemoteConfigController* rc = Launch();
    ASSERT_NE(rc, nullptr);
    EXPECT_TRUE(rc->IsFetch);
    EXPECT_TRUE(rc->isFirebaseInitialized);
    // 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(rc->levelUnlockAds, 2);  // the values of this fetch, not the ones active before
    EXPECT_EQ(rc->timeAdsForce, 30);
    EXPECT_FLOAT_EQ(rc->taichi_threshold, 0.05f);
    auto& store = core::Settings();
    EXPECT_EQ(store.GetInt("levelUnlockAds", -1), 2);
    EXPECT_EQ(store.GetInt("timeAdsForce", -1), 30);
    EXPECT_FLOAT_EQ(store.GetFloat("taichi_threshold", -1), 0.05f);
    // The key is case-sensitive: the value is stored under the lower-case spelling only.
    EXPECT_FALSE(store.HasKey("taichi_Threshold"));
    // With a stored count of 3, one launch reports both milestones, in this order.
    const std::vector<std::string> launchMilestones = {"fs_total_session_1", "fs_total_session_3"};
    EXPECT_EQ(telemetry->EventNames(), launchMilestones);

    // The availability check now fails, so no second fetch is made: the count stays at 1 and the 2
    // comes from the store.
    remote->check = {false, "no remote-config endpoint is configured", false};
    rc = Launch();
    EXPECT_FALSE(rc->isFirebaseInitialized);
    EXPECT_EQ(rc->levelUnlockAds, 2);
    EXPECT_EQ(remote->fetches, 1);
}

TEST_F(RemoteConfigTest, FirstRunOfflineKeepsTheDefaultsAndStoresTheThreshold) {
    remote->check = {false, "no remote-config endpoint is configured", false};
    RemoteConfigController* rc = Launch();
    EXPECT_EQ(rc->levelUnlockAds, 4);
    EXPECT_EQ(rc->timeAdsForce, 30);
    EXPECT_FALSE(rc->isFirebaseInitialized);
    EXPECT_FLOAT_EQ(core::Settings().GetFloat("taichi_threshold", -1), 10.0f);
    // No session count was stored here, and the launch reports no events.
    EXPECT_TRUE(telemetry->events.empty());

    // A failed fetch also falls back to the stored values.
    core::Settings().SetInt("levelUnlockAds", 6);
    // Now the check passes and the fetch itself fails, a different path to the same fallback. The
    // 6 stored above wins over the default of 4.
    remote->check = {true, "available"};
    remote->answer = {false, "HTTP 503", platform::RemoteConfigState::NoTemplate, {}};
    rc = Launch();
    EXPECT_FALSE(rc->IsFetch);
    EXPECT_EQ(rc->levelUnlockAds, 6);
}

TEST_F(RemoteConfigTest, ValuesThatAreNotFiniteNumbersInRangeAreRefusedWithOneWarning) {
    struct Case {
        std::string text;
        int32_t expected;  // 5 = kept
        bool warns;
    };
    // Fractions are cut toward zero, so -2.9 gives -2, and outer spaces are ignored. An empty text
    // keeps the old value silently. 2147483648 is one past the int32 maximum and is refused, as
    // are hex and trailing words, while 1.5e1 is a plain 15.
    const std::vector<Case> cases = {
        {"2.9", 2, false},    {"-2.9", -2, false},     {" 7 ", 7, false}, {"0", 0, false},
        {"", 5, false},       {"abc", 5, true},        {"NaN", 5, true},  {"inf", 5, true},
        {"1e10", 5, true},    {"2147483648", 5, true}, {"0x10", 5, true}, {"3 apples", 5, true},
        {"1.5e1", 15, false},
    };
    for (const Case& c : cases) {
        remote->answer.entries = {{"levelUnlockAds", c.text}};
        // The store and the field both start at 5, so a refused value reads 5 whichever of them
        // the controller falls back to.
        core::Settings().SetInt("levelUnlockAds", 5);
        RemoteConfigController rc;
        rc.levelUnlockAds = 5;
        base::log::StartCapture();
        // The scripted client must call back before Fetch returns: the lambda refers to a local
        // controller, and the capture stops on the next line.
        remote->Fetch([&rc](const platform::RemoteConfigFetch& f) { rc.OnFetched(f); });
        const auto lines = base::log::StopCapture();
        EXPECT_EQ(rc.levelUnlockAds, c.expected) << c.text;
        int warnings = 0;
        // Other log levels are let through; only warnings count.
        for (const auto& l : lines)
            warnings += l.level == base::LogLevel::Warning;
        EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.text;
    }
    // 1e999 is too large for a double, so parsing gives no number at all.
    EXPECT_FALSE(Analytics::ParseRemoteNumber("1e999"));
}

// Through the desktop client and a local server: an offline start uses the
// values cached by the last good fetch, and the defaults when there are none.
TEST_F(RemoteConfigTest, OverHttpAnOfflineStartUsesTheCachedValuesElseTheDefaults) {
    // Every client made below shares this folder, so a later client can find what an earlier one
    // saved there.
    test_support::TempDir dir;
    auto client = [&](const std::string& url) {
        platform::DesktopRemoteConfigDef def;
        def.settings.endpoint = url;
        def.settings.timeoutSeconds = 1;
        def.dataDir = dir.path();
        return std::make_shared<platform::DesktopRemoteConfig>(std::move(def));
    };
    auto launch = [&] {
        RemoteConfigController* rc = nullptr;
        engine = std::make_unique<engine::Engine>(engine::EngineDef{.loadAssets = false});
        Analytics::EnsureRemoteConfigController(*engine);
        // Bounded: the worker's answer arrives within the client's timeout.
        base::log::StartCapture();
        bool answered = false;
        // At least 400 waits of 5 ms, or 2 seconds, which leaves room for the client's 1-second
        // timeout.
        for (int i = 0; i < 400 && !answered; ++i) {
            engine->Step(1.0f / 60);
            core::MainThreadDispatcher::Instance().Update(1.0 / 60);
            // The end of the fetch is recognised by its exact log text, so rewording either
            // message makes this loop run out and the test fail.
            for (const auto& l : base::log::Captured())
                answered |= l.text == "Fetch failed" || l.text == "Fetch completed";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        base::log::StopCapture();
        EXPECT_TRUE(answered);
        rc = RemoteConfigController::Instance();
        return rc;
    };
    int deadPort = 0;
    {
        // Binding a server and then closing it yields a port that was just free, so connecting to
        // it should be refused.
        test_support::LocalHttpServer gone;
        deadPort = gone.port();
    }
    const std::string deadUrl = "http://127.0.0.1:" + std::to_string(deadPort) + "/f";

    platform::InstallRemoteConfigClient(client(deadUrl));
    // Nothing has been fetched yet, so the default of 4 stands.
    EXPECT_EQ(launch()->levelUnlockAds, 4);

    {
        test_support::LocalHttpServer server(
            [](const test_support::RecordedRequest&, httplib::Response& res) {
                res.status = 200;
                res.set_content(R"({"state":"UPDATE","entries":{"levelUnlockAds":"9"}})",
                                "application/json");
            });
        platform::InstallRemoteConfigClient(client(server.url() + "/f"));
        EXPECT_EQ(launch()->levelUnlockAds, 9);
        // Ends this launch while the server is still running; the server closes at the end of the
        // block.
        engine.reset();
    }
    // A new client object, but the same folder and settings store, so the 9 must have been kept
    // outside the old client and controller.
    platform::InstallRemoteConfigClient(client(deadUrl));
    RemoteConfigController* rc = launch();
    EXPECT_FALSE(rc->IsFetch);
    EXPECT_EQ(rc->levelUnlockAds, 9);
    // Takes the desktop client out of the global slot before its folder is removed at the end of
    // the test.
    platform::InstallRemoteConfigClient(remote);
}

}  // namespace
