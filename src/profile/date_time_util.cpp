#include "profile/date_time_util.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/node.h"
#include "profile/ticks.h"

namespace meta {

namespace {

constexpr int64_t kTicksPerMinute = kTicksPerSecond * 60;
constexpr int64_t kTicksPerHour = kTicksPerMinute * 60;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = kUnixEpochTicks / kTicksPerDay;
// The last tick of 9999-12-31.
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t y;
    int m, d;
};

Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

Civil CivilOf(int64_t ticks) {
    return CivilFromDays(ticks / kTicksPerDay - kEpochDays);
}

int DaysInMonth(int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Monday 1 ... Sunday 7.
int IsoWeekday(DayOfWeek d) {
    return d == DayOfWeek::Sunday ? 7 : static_cast<int>(d);
}

DateTime Clamped(int64_t ticks) {
    return {std::clamp<int64_t>(ticks, 0, kMaxTicks)};
}

}  // namespace

std::optional<DateTime> DateTime::From(int year, int month, int day, int hour, int minute,
                                       int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    const int64_t days = DaysFromCivil(year, month, day) + kEpochDays;
    return DateTime{days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
                    second * kTicksPerSecond};
}

int DateTime::Year() const {
    return static_cast<int>(CivilOf(ticks).y);
}
int DateTime::Month() const {
    return CivilOf(ticks).m;
}
int DateTime::Day() const {
    return CivilOf(ticks).d;
}
int DateTime::Hour() const {
    return static_cast<int>(ticks % kTicksPerDay / kTicksPerHour);
}
int DateTime::Minute() const {
    return static_cast<int>(ticks % kTicksPerHour / kTicksPerMinute);
}
int DateTime::Second() const {
    return static_cast<int>(ticks % kTicksPerMinute / kTicksPerSecond);
}
DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<meta::DayOfWeek>((ticks / kTicksPerDay + 1) % 7);
}
DateTime DateTime::Date() const {
    return {ticks - ticks % kTicksPerDay};
}
DateTime DateTime::AddDays(int64_t days) const {
    return {ticks + days * kTicksPerDay};
}

namespace DateTimeUtil {

int64_t ToLong(DateTime time) {
    return time.Year() * 10'000'000'000LL + time.Month() * 100'000'000LL +
           time.Day() * 1'000'000LL + time.Hour() * 10'000LL + time.Minute() * 100LL +
           time.Second();
}

DateTime ToTime(int64_t time) {
    if (time <= 0)
        return {};
    const auto part = [&](int64_t unit, int64_t range) {
        return static_cast<int>(time / unit % range);
    };
    const int64_t year = time / 10'000'000'000LL;
    if (year > 9999)
        return {};
    auto t =
        DateTime::From(static_cast<int>(year), part(100'000'000LL, 100), part(1'000'000LL, 100),
                       part(10'000LL, 100), part(100LL, 100), part(1LL, 100));
    return t ? *t : DateTime{};
}

DateTime StartOfWeek(DateTime dt, DayOfWeek startOfWeek) {
    const int back = (static_cast<int>(dt.DayOfWeek()) - static_cast<int>(startOfWeek) + 7) % 7;
    return Clamped(dt.Date().AddDays(-back).ticks);
}

DateTime GetDayOfWeekDateTime(DateTime dt, DayOfWeek dayOfWeek) {
    return Clamped(dt.AddDays(IsoWeekday(dayOfWeek) - IsoWeekday(dt.DayOfWeek())).ticks);
}

std::string TimeText(double second) {
    if (!std::isfinite(second) || second < 0)
        second = 0;
    second = std::min(second, 1e15);  // beyond any duration a screen shows; keeps the cast defined
    const auto whole = static_cast<int64_t>(second);
    if (second > 86400)
        return fmt::format("{}d {}h {}m", whole / 86400, whole % 86400 / 3600, whole % 3600 / 60);
    if (second >= 3600)
        return fmt::format("{}h {}m {:02}s", whole / 3600, whole % 3600 / 60, whole % 60);
    if (second >= 60)
        return fmt::format("{}m {:02}s", whole / 60, whole % 60);
    return fmt::format("{:02}s", whole);
}

void SetTimeText(engine::Text& text, double second) {
    text.text = TimeText(second);
}

}  // namespace DateTimeUtil

}  // namespace meta
