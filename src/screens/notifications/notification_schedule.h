#pragma once
// The schedule of local notifications. At a pause the game plans a fresh
// set: for the hours 8, 12 and 20, today and the next three days, a daily
// message one minute before the hour when the hour is at least 4 hours
// away; and a return message 4, 7, 10 and 14 days later at 19:59. A desktop
// notification service cannot hold a schedule, so the set is kept in the
// settings store ("notification_schedule") and each entry is posted when its
// time comes while the game runs (in the background too); a resume clears it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {
class INotificationService;
}

namespace gameplay {

inline constexpr const char* kChannelId = "channel_id";  // `_Channel_Id`

struct ScheduledNotification {
    std::string title;
    std::string body;
    std::string channel = kChannelId;
    int64_t fireTicks = 0;  // local date-time as ticks
};

// Draws a position 0..size-1 of a list (the scene's random source).
using DrawIndex = std::function<int(int size)>;

// `ScheduleDailyTime` for one hour of the day: up to four entries.
std::vector<ScheduledNotification> ScheduleDailyTime(int hoursInDay, int64_t nowLocalTicks,
                                                     const DrawIndex& draw);
// `ScheduleDayNotification`: the return message `day` days later at 19:59.
ScheduledNotification ScheduleDayNotification(int day, int64_t nowLocalTicks,
                                              const DrawIndex& draw);
// The whole set of a pause, in the order it is posted.
std::vector<ScheduledNotification> PlanPauseSchedule(int64_t nowLocalTicks, const DrawIndex& draw);

// The stored schedule; a document that does not parse reads as empty (logged).
std::vector<ScheduledNotification> LoadSchedule();
void SaveSchedule(const std::vector<ScheduledNotification>& entries);
void ClearSchedule();
// Adds one entry (`PushNotification`).
void PushScheduled(const ScheduledNotification& entry);

// Posts every stored entry whose time has come (in time order) and removes
// it from the store; while the player refused the permission they are handed
// over and dropped, as a phone does. Returns how many were posted. Reads the
// store only when `nextDueTicks` says one may be due.
int DeliverDue(platform::INotificationService& service, int64_t nowLocalTicks);
// The earliest fire time stored (INT64_MAX when none).
int64_t NextDueTicks();

// "2026-12-25 19:59" of local ticks.
std::string FormatLocalTicks(int64_t ticks);

}  // namespace gameplay
