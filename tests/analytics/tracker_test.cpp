/*
 * Drives the analytics tracker from logged record to sent event, with one recording telemetry
 * object installed as both the analytics and the attribution client. The fixture gives each test a
 * fresh in-memory settings store, an engine and a clock set by hand. The sink is a
 * TrackerController that belongs to the engine, and records are dropped until it is ready.
 * Readiness takes an engine step, which starts the sink, and then a dispatcher update, which sets
 * its flag, so tests go through StartSink before they expect events from records.
 */
#include <gtest/gtest.h>

#include "analytics/tracker.h"
#include "analytics/tracker_controller.h"
#include "base/log.h"
#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "support/recording_telemetry.h"

namespace {

using namespace Analytics;

class TrackerTest : public ::testing::Test {
  protected:
    // Settings and both clients go in before the engine is built, so code that runs during its
    // construction or its steps meets the memory store and the recorder.
    void SetUp() override {
        base::log::SetMinLevel(base::LogLevel::Error);
        core::InstallSettings(core::MakeMemorySettingsStore());
        telemetry = std::make_shared<test_support::RecordingTelemetry>();
        platform::InstallAnalyticsClient(telemetry);
        platform::InstallAttributionClient(telemetry);
        core::MainThreadDispatcher::Instance().SetReady(true);
        engine = std::make_unique<engine::Engine>(engine::EngineDef{.loadAssets = false});
        // Static state outlives a fixture, so it is zeroed to match a clock that starts at 0 in
        // each test.
        Tracker::lastTime = 0;
        // The lambda captures the fixture, so TearDown has to replace it before the fixture goes.
        // A test moves time simply by assigning clock.
        Tracker::SetGameClock([this] { return clock; });
    }
    // The engine goes first, while the clients and the settings store are still installed, so
    // whatever its objects do on destruction still finds them.
    void TearDown() override {
        engine.reset();
        Tracker::SetGameClock({});
        core::MainThreadDispatcher::Instance().SetReady(false);
        platform::InstallAnalyticsClient(nullptr);
        platform::InstallAttributionClient(nullptr);
        core::InstallSettings(nullptr);
        base::log::SetMinLevel(base::LogLevel::Info);
    }
    // The sink woken and started, with its dependency check answered.
    TrackerController* StartSink() {
        EnsureTrackerController(*engine);
        Frame();
        Frame();
        return TrackerController::Instance();
    }
    // The engine steps before the dispatcher, so work posted to the main thread during a step runs
    // within the same frame.
    void Frame() {
        engine->Step(1.0f / 60);
        core::MainThreadDispatcher::Instance().Update(1.0 / 60);
    }

    std::shared_ptr<test_support::RecordingTelemetry> telemetry;
    std::unique_ptr<engine::Engine> engine;
    float clock = 0;
};

TEST_F(TrackerTest, RecordsBecomeEventsOfTheirSetPropertiesInDeclarationOrder) {
    TrackerController* sink = StartSink();
    ASSERT_TRUE(sink && sink->FirebaseIsReady());
    // Exactly one user id has been sent by the time the sink is ready, before any record is
    // logged.
    EXPECT_EQ(telemetry->userIds, std::vector<std::string>{"device-1"});

    Feature_AD_STATUS ad;
    ad.action_name = Feature_AD_STATUS::ACTION_NAME::_force_ads;
    ad.status_Ad_position = "full_endgame";
    ad.status_result = Feature_AD_STATUS::STATUS_RESULT::_fail;
    ad.status_internet = Feature_AD_STATUS::STATUS_INTERNET::_no;
    Tracker::LogEvent(ad);
    Feature_SHOP shop;
    shop.action_type = Feature_SHOP::ACTION_TYPE::_start;
    Tracker::LogEvent(shop);
    Feature_BOOSTER booster;
    booster.action_name = Feature_BOOSTER::ACTION_NAME::_in;
    booster.currency = Feature_BOOSTER::CURRENCY::_ads;
    booster.product_id = Feature_BOOSTER::PRODUCT_ID::_morepillar;
    Tracker::LogEvent(booster);
    Feature_LEVEL_STATUS win;
    win.level = "12";
    win.time_play = "3";
    win.action_type = Feature_LEVEL_STATUS::ACTION_TYPE::_end;
    win.result = Feature_LEVEL_STATUS::RESULT::_win;
    Tracker::LogEvent(win);
    Tracker::LogEvent(Feature_LEVEL_STATUS{});  // nothing set: the event, no parameters

    ASSERT_EQ(telemetry->events.size(), 5u);
    EXPECT_EQ(telemetry->events[0].name, "ad_status");
    // Enum values are sent under the enumerator's own name, underscore included, and fields left
    // unset are omitted rather than sent empty.
    EXPECT_EQ(telemetry->events[0].Text(),
              "action_name=_force_ads,status_Ad_position=full_endgame,status_result=_fail,"
              "status_internet=_no");
    EXPECT_EQ(telemetry->events[1].name, "shop");
    EXPECT_EQ(telemetry->events[1].Text(), "action_type=_start");
    EXPECT_EQ(telemetry->events[2].Text(), "action_name=_in,currency=_ads,product_id=_morepillar");
    EXPECT_EQ(telemetry->events[3].Text(), "level=12,time_play=3,action_type=_end,result=_win");
    EXPECT_EQ(telemetry->events[4].name, "level_status");
    EXPECT_TRUE(telemetry->events[4].params.empty());
}

// Splits the two halves of a frame: the engine steps without a dispatcher update, so the check has
// been answered but the flag, which is set by queued main-thread work, is still false.
TEST_F(TrackerTest, TheReadyFlagIsSetOnTheMainThreadAndEarlierRecordsAreDropped) {
    telemetry->answerOnWorkerThread = true;
    EnsureTrackerController(*engine);
    engine->Step(1.0f / 60);  // Start: the check answers on a worker thread
    TrackerController* sink = TrackerController::Instance();
    ASSERT_NE(sink, nullptr);
    EXPECT_FALSE(sink->FirebaseIsReady());
    Tracker::LogEvent(Feature_SHOP{});
    Tracker::LogEventML(ML_EVENT_TYPE::fs_1_rwads);  // milestone events go regardless
    // Only the milestone got through. The shop record left neither an event nor the session and
    // play-time properties that a record otherwise refreshes.
    EXPECT_EQ(telemetry->EventNames(), std::vector<std::string>{"fs_1_rwads"});
    EXPECT_TRUE(telemetry->userProperties.empty());
    core::MainThreadDispatcher::Instance().Update(0);
    EXPECT_TRUE(sink->FirebaseIsReady());

    // A failed check leaves the sink not ready for the run.
    engine = std::make_unique<engine::Engine>(engine::EngineDef{.loadAssets = false});
    // The answer must be in place before StartSink steps the new engine, because the check is made
    // when the sink starts.
    telemetry->check = {false, "no analytics endpoint is configured", false};
    EXPECT_FALSE(StartSink()->FirebaseIsReady());
}

// The key total_time_play is used both as an int and as a float, and neither may overwrite the
// other: the int stays 7 while the float goes to 90.
TEST_F(TrackerTest, EachRecordRefreshesSessionAndPlayTimeKeepingTheStartCountApart) {
    StartSink();
    auto& store = core::Settings();
    store.SetInt("count_ss", 4);
    store.SetInt("total_time_play", 7);  // the level-start count
    clock = 90.0f;
    Tracker::LogEvent(Feature_SHOP{});
    EXPECT_FLOAT_EQ(store.GetFloat("total_time_play", -1), 90.0f);
    EXPECT_EQ(store.GetInt("total_time_play", -1), 7);
    // The total follows the clock to 100.5 and not to 190.5, so the 90 seconds already counted are
    // not added again.
    clock = 100.5f;
    Tracker::LogEvent(Feature_SHOP{});
    EXPECT_FLOAT_EQ(store.GetFloat("total_time_play", -1), 100.5f);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"session_start", "4"},
        {"total_duration_play", "90"},
        {"session_start", "4"},
        {"total_duration_play", "100.5"}};
    EXPECT_EQ(telemetry->userProperties, expected);
}

// Each step's expected list depends on the steps before it, since milestones already sent are
// remembered. Four wins lie below the first threshold of 5. A session count of 10 sends 1, 3, 5, 7
// and 10 at once, so 12 then sends nothing; 20 wins send 5 to 20, and 30 wins add only 25 and 30.
TEST_F(TrackerTest, MilestonesAreSentOncePerInstallationInTheirOrder) {
    StartSink();
    struct Step {
        void (*call)();
        std::vector<std::string> sent;
    };
    const std::vector<Step> steps = {
        {[] { Tracker::LogEventMLWinLevel(4); }, {}},
        {[] { Tracker::LogEventMLTotalSS(10); },
         {"fs_total_session_1", "fs_total_session_3", "fs_total_session_5", "fs_total_session_7",
          "fs_total_session_10"}},
        {[] { Tracker::LogEventMLTotalSS(12); }, {}},
        {[] { Tracker::LogEventMLWinLevel(20); },
         {"fs_level_win_5", "fs_level_win_10", "fs_level_win_15", "fs_level_win_20"}},
        {[] { Tracker::LogEventMLWinLevel(30); }, {"fs_level_win_25", "fs_level_win_30"}},
        {[] { Tracker::LogEventMLwin1level(); }, {"fs_win_1_level"}},
        {[] { Tracker::LogEventMLwin1level(); }, {}},
    };
    for (const Step& s : steps) {
        // Both lists are emptied so that a step sees only its own sends. A milestone must reach
        // both lists, in the same order.
        telemetry->events.clear();
        telemetry->adjustEvents.clear();
        s.call();
        EXPECT_EQ(telemetry->EventNames(), s.sent);
        EXPECT_EQ(telemetry->adjustEvents, s.sent);
    }
    EXPECT_EQ(core::Settings().GetInt("Check_ML_RW_ss1_10", 0), 1);
    EXPECT_EQ(core::Settings().GetInt("is_log_event_win_1_level", 0), 1);
}

}  // namespace
