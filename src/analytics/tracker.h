#pragma once
// The static facade game code reports through: records go to the sink
// (TrackerController), milestone events straight to the analytics client,
// once-per-installation milestones also to the attribution client.
#include <functional>

#include "analytics/feature_records.h"

namespace Analytics {

class Tracker {
  public:
    Tracker() = delete;

    // Game-clock seconds at the previous LogEvent.
    static inline float lastTime = 0.0f;

    static void LogEvent(const FeatureRecord& record);
    static void SetUserProperties(const USER_PROPERTIES& record);
    static void LogEventML(ML_EVENT_TYPE eventName);
    static void LogEventMLTotalSS(int countSS);
    static void LogEventMLWinLevel(int countSS);
    static void LogEventMLwin1level();

    // The game clock: the engine's scaled seconds since start (tests replace it).
    static void SetGameClock(std::function<float()> clock);
    static float GameClock();
};

}  // namespace Analytics
