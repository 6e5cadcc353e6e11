#pragma once
// Date and time helpers for screens: a date-time as 100 ns ticks since
// 0001-01-01 00:00 (the zero date-time, as the profile stores time stamps),
// its yyyyMMddHHmmss number form, week arithmetic and duration texts.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {
struct Text;
}

namespace meta {

// Numbered as the game's platform numbers them: Sunday 0 ... Saturday 6.
enum class DayOfWeek : int { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

struct DateTime {
    int64_t ticks = 0;  // 0: 0001-01-01 00:00:00, the zero date-time

    // The date-time of those fields; nullopt when they name no date-time
    // (month 13, 30 February, hour 24, a year outside 1..9999).
    static std::optional<DateTime> From(int year, int month, int day, int hour = 0, int minute = 0,
                                        int second = 0);

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    meta::DayOfWeek DayOfWeek() const;
    DateTime Date() const;  // midnight of the same day
    DateTime AddDays(int64_t days) const;

    auto operator<=>(const DateTime&) const = default;
};

namespace DateTimeUtil {

// yyyyMMddHHmmss as one number: 2024-03-05 07:08:09 gives 20240305070809.
int64_t ToLong(DateTime time);
// The reverse. A value <= 0, or digits that name no date-time (month 13,
// minute 60, ...), give the zero date-time.
DateTime ToTime(int64_t time);
// Midnight of the latest day on or before `dt` that is a `startOfWeek`
// (the zero date-time when that day would come before it).
DateTime StartOfWeek(DateTime dt, DayOfWeek startOfWeek);
// `dt` moved to `dayOfWeek` of its Monday-to-Sunday week, time of day kept
// (kept within 0001-01-01 .. 9999-12-31).
DateTime GetDayOfWeekDateTime(DateTime dt, DayOfWeek dayOfWeek);
// A duration in whole (truncated) parts: "1d 0h 0m" above a day, "24h 0m 00s"
// from an hour up to a day, "1m 01s" from a minute, "59s" below. A negative or
// non-finite duration reads as 0 s.
std::string TimeText(double second);
void SetTimeText(engine::Text& text, double second);

}  // namespace DateTimeUtil

}  // namespace meta
