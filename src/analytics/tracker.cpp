#include "analytics/tracker.h"

#include <fmt/format.h>

#include "analytics/telemetry_keys.h"
#include "analytics/tracker_controller.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "platform/analytics_client.h"

namespace Analytics {

namespace {

std::function<float()>& ClockOverride() {
    static std::function<float()> clock;
    return clock;
}

struct Milestone {
    int threshold;
    const char* marker;
    ML_EVENT_TYPE event;
};

constexpr Milestone kSessionMilestones[] = {
    {1, "Check_ML_RW_ss1_1", ML_EVENT_TYPE::fs_total_session_1},
    {3, "Check_ML_RW_ss1_3", ML_EVENT_TYPE::fs_total_session_3},
    {5, "Check_ML_RW_ss1_5", ML_EVENT_TYPE::fs_total_session_5},
    {7, "Check_ML_RW_ss1_7", ML_EVENT_TYPE::fs_total_session_7},
    {10, "Check_ML_RW_ss1_10", ML_EVENT_TYPE::fs_total_session_10},
};

constexpr Milestone kWinMilestones[] = {
    {5, "Check_ML_Win_5", ML_EVENT_TYPE::fs_level_win_5},
    {10, "Check_ML_Win_10", ML_EVENT_TYPE::fs_level_win_10},
    {15, "Check_ML_Win_15", ML_EVENT_TYPE::fs_level_win_15},
    {20, "Check_ML_Win_20", ML_EVENT_TYPE::fs_level_win_20},
    {25, "Check_ML_Win_25", ML_EVENT_TYPE::fs_level_win_25},
    {30, "Check_ML_Win_30", ML_EVENT_TYPE::fs_level_win_30},
};

// Once per installation: the marker is set before the events go out.
void SendOnce(const Milestone& m, bool condition) {
    auto& store = core::Settings();
    const int marker = store.GetInt(m.marker, 0);
    if (!condition || marker != 0)
        return;
    store.SetInt(m.marker, 1);
    Tracker::LogEventML(m.event);
    // The attribution token is configured under the milestone's event name.
    platform::AttributionClient().TrackEvent(MemberName(m.event));
}

void SetUserProperty(USER_PROPERTIES::USER_PROPERTIES_TYPE type, std::string value) {
    USER_PROPERTIES p;
    p.user_properties = type;
    p.value = std::move(value);
    Tracker::SetUserProperties(p);
}

}  // namespace

void Tracker::SetGameClock(std::function<float()> clock) {
    ClockOverride() = std::move(clock);
}

float Tracker::GameClock() {
    if (ClockOverride())
        return ClockOverride()();
    engine::Engine* e = engine::Engine::Current();
    return e != nullptr ? static_cast<float>(e->clock().time) : 0.0f;
}

void Tracker::LogEvent(const FeatureRecord& record) {
    if (TrackerController* sink = TrackerController::Instance())
        sink->LogEvent(record);
    auto& store = core::Settings();
    using T = USER_PROPERTIES::USER_PROPERTIES_TYPE;
    SetUserProperty(T::session_start, std::to_string(store.GetInt(keys::count_ss, 0)));
    const float now = GameClock();
    const float total = store.GetFloat(keys::total_time_play, 0.0f) + (now - lastTime);
    store.SetFloat(keys::total_time_play, total);
    lastTime = now;
    SetUserProperty(T::total_duration_play,
                    fmt::format("{}", store.GetFloat(keys::total_time_play, 0.0f)));
}

void Tracker::SetUserProperties(const USER_PROPERTIES& record) {
    if (TrackerController* sink = TrackerController::Instance())
        sink->SetUserProperties(record);
}

void Tracker::LogEventML(ML_EVENT_TYPE eventName) {
    if (TrackerController* sink = TrackerController::Instance())
        sink->LogEventML(eventName);
    else
        platform::AnalyticsClient().LogEvent(MemberName(eventName), {});
}

void Tracker::LogEventMLTotalSS(int countSS) {
    for (const Milestone& m : kSessionMilestones)
        SendOnce(m, countSS >= m.threshold);
}

void Tracker::LogEventMLWinLevel(int countSS) {
    for (const Milestone& m : kWinMilestones)
        SendOnce(m, countSS >= m.threshold);
}

void Tracker::LogEventMLwin1level() {
    SendOnce({0, "is_log_event_win_1_level", ML_EVENT_TYPE::fs_win_1_level}, true);
}

}  // namespace Analytics
