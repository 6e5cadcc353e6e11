#include "gameplay/play_hooks.h"

#include "analytics/feature_records.h"
#include "analytics/tracker.h"

namespace gameplay {

void PlayHooks::LevelStatus(const LevelStatusEvent& event) {
    using R = Analytics::Feature_LEVEL_STATUS;
    R record;
    record.level = event.level;
    record.time_play = event.time_play;
    record.action_type = event.action == "_start" ? R::ACTION_TYPE::_start
                         : event.action == "_end" ? R::ACTION_TYPE::_end
                                                  : R::ACTION_TYPE::NONE;
    record.result = event.result == "_win"    ? R::RESULT::_win
                    : event.result == "_lose" ? R::RESULT::_lose
                                              : R::RESULT::NONE;
    Analytics::Tracker::LogEvent(record);
}

void PlayHooks::LogEventMLWinLevel(int levelNumber) {
    Analytics::Tracker::LogEventMLWinLevel(levelNumber);
}

void PlayHooks::LogEventMLwin1level() {
    Analytics::Tracker::LogEventMLwin1level();
}

PlayHooks& DefaultPlayHooks() {
    static PlayHooks hooks;
    return hooks;
}

}  // namespace gameplay
