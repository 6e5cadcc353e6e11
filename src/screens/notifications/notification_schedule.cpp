/*
 * Plans, stores and posts the local notifications. Planning works only from the time and the draw
 * function passed in and touches no store; the other half keeps the entries as JSON text in one
 * setting. Each change loads the whole list and writes it back, so there is no copy in memory that
 * could differ from the store. Times are local date-times in ticks, and an entry counts as due
 * when its time is equal to or before now.
 */
#include "screens/notifications/notification_schedule.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"
#include "platform/notification_service.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "screens/notifications/notification_texts.h"

namespace gameplay {

namespace ms = meta::settings;

// The field names listed here are used for the JSON conversion of stored entries, so they have to
// match the struct's members.
WATERSORT_JSON_RECORD(ScheduledNotification, title, body, channel, fireTicks)

namespace {

constexpr int64_t kHour = meta::kTicksPerSecond * 3600;
constexpr int64_t kMinute = meta::kTicksPerSecond * 60;

// The remainder of a day is the time since midnight. At 15:30 with hour 20 it takes off 15:30 and
// adds 20 hours, which gives 20:00 today, even if that has passed.
int64_t TodayAt(int64_t nowLocalTicks, int hour) {
    return nowLocalTicks - nowLocalTicks % meta::kTicksPerDay + hour * kHour;
}

// Needs a size of at least 1. A missing draw function picks the first entry, and a result out of
// range is pulled in: 9 for a size of 8 becomes 7.
int Draw(const DrawIndex& draw, int size) {
    const int i = draw ? draw(size) : 0;
    return std::clamp(i, 0, size - 1);
}

}  // namespace

std::vector<ScheduledNotification> ScheduleDailyTime(int hoursInDay, int64_t now,
                                                     const DrawIndex& draw) {
    std::vector<ScheduledNotification> out;
    // The call's own list: every hour draws from all eight again.
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        if (ids.empty()) {
            for (int k = 0; k < static_cast<int>(kDailyContents.size()); ++k)
                ids.push_back(k);
        }
        const int at = Draw(draw, static_cast<int>(ids.size()));
        const int id = ids[static_cast<size_t>(at)];
        // The draw is a position in the shrinking list, not a message id, which is why the id is
        // read before the erase.
        ids.erase(ids.begin() + at);  // no repeat within one hour's four days
        const int64_t t = TodayAt(now, hoursInDay) + i * meta::kTicksPerDay;
        // The unshifted hour against now + 4 h, equality accepted; a skipped
        // day still used up its message.
        if (t >= now + 4 * kHour) {
            const NotificationContent& c = kDailyContents[static_cast<size_t>(id)];
            out.push_back({c.title, c.body, kChannelId, t - kMinute});
        }
    }
    return out;
}

// Called on the 25th at 22:00 with day 4, it gives the 29th at 19:59. Each call draws from the
// full list, so two return messages may be the same.
ScheduledNotification ScheduleDayNotification(int day, int64_t now, const DrawIndex& draw) {
    const int id = Draw(draw, static_cast<int>(kReturnContents.size()));
    const NotificationContent& c = kReturnContents[static_cast<size_t>(id)];
    return {c.title, c.body, kChannelId, TodayAt(now, 20) + day * meta::kTicksPerDay - kMinute};
}

// Gives at most 16 entries, 12 daily and 4 return. At 15:30 the hours 8 and 12 lose today, which
// leaves 14. They stand grouped by hour, not by time; DeliverDue sorts what it posts.
std::vector<ScheduledNotification> PlanPauseSchedule(int64_t now, const DrawIndex& draw) {
    std::vector<ScheduledNotification> all;
    for (int hour : {8, 12, 20}) {
        auto some = ScheduleDailyTime(hour, now, draw);
        all.insert(all.end(), some.begin(), some.end());
    }
    for (int day : {4, 7, 10, 14})
        all.push_back(ScheduleDayNotification(day, now, draw));
    return all;
}

std::vector<ScheduledNotification> LoadSchedule() {
    const std::string text = ms::Get(ms::kNotificationSchedule);
    if (text.empty())
        return {};
    // Parsing and conversion to entries both sit inside the try, so text that parses but does not
    // fit the record is dropped as well.
    try {
        return base::Json::parse(text).get<std::vector<ScheduledNotification>>();
    } catch (const std::exception& e) {
        base::log::Warning("notifications: the stored schedule does not read ({}); it is dropped",
                           e.what());
        return {};
    }
}

void SaveSchedule(const std::vector<ScheduledNotification>& entries) {
    if (entries.empty()) {
        ms::Set(ms::kNotificationSchedule, "");
        return;
    }
    base::Json j = entries;
    ms::Set(ms::kNotificationSchedule, j.dump());
}

void ClearSchedule() {
    if (!ms::Get(ms::kNotificationSchedule).empty())
        ms::Set(ms::kNotificationSchedule, "");
}

void PushScheduled(const ScheduledNotification& entry) {
    auto all = LoadSchedule();
    all.push_back(entry);
    SaveSchedule(all);
}

int64_t NextDueTicks() {
    int64_t next = std::numeric_limits<int64_t>::max();
    for (const ScheduledNotification& s : LoadSchedule())
        next = std::min(next, s.fireTicks);
    return next;
}

int DeliverDue(platform::INotificationService& service, int64_t now) {
    auto all = LoadSchedule();
    std::vector<ScheduledNotification> due, rest;
    // Moves the entries out, so `all` must not be read after this loop.
    for (ScheduledNotification& s : all)
        (s.fireTicks <= now ? due : rest).push_back(std::move(s));
    if (due.empty())
        return 0;
    // Stable, so entries with the same fire time keep their stored order.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.fireTicks < b.fireTicks; });
    SaveSchedule(rest);  // first, so a crash while posting never posts twice
    const bool refused = ms::Get(ms::kNotificationPermission) == 2;
    int posted = 0;
    for (const ScheduledNotification& s : due) {
        if (refused) {
            base::log::Info("notifications: \"{}\" not shown (permission refused)", s.title);
            continue;
        }
        // A failed post is logged and not counted. Its entry has already left the store, so it is
        // not tried again.
        if (auto r = service.Show({s.title, s.body, s.channel}); !r)
            base::log::Warning("notifications: {}", r.error());
        else
            ++posted;
    }
    return posted;
}

std::string FormatLocalTicks(int64_t ticks) {
    // "2026-12-25T19:59:00" → "2026-12-25 19:59".
    std::string t = meta::FormatDateTime(ticks);
    // The date takes 10 characters, the separator sits at index 10, and 16 characters end after
    // the minutes. A shorter text is returned unchanged.
    if (t.size() >= 16) {
        t[10] = ' ';
        t.resize(16);
    }
    return t;
}

}  // namespace gameplay
