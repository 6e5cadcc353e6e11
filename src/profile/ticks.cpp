#include "profile/ticks.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <ctime>

namespace meta {
namespace {

using namespace std::chrono;

int64_t TicksFromUnix(system_clock::time_point t) {
    return kUnixEpochTicks +
           duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(t.time_since_epoch())
               .count();
}

// Reads exactly `width` digits at `pos`.
bool ReadDigits(std::string_view text, size_t& pos, size_t width, int& out) {
    if (pos + width > text.size())
        return false;
    const char* first = text.data() + pos;
    for (size_t i = 0; i < width; ++i) {
        if (first[i] < '0' || first[i] > '9')
            return false;
    }
    std::from_chars(first, first + width, out);
    pos += width;
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

int64_t UtcNowTicks() {
    return TicksFromUnix(system_clock::now());
}

int64_t LocalNowTicks() {
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    return TicksFromUnix(now) + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

std::string FormatDateTime(int64_t ticks) {
    const int64_t days = ticks / kTicksPerDay;
    const int64_t secondsOfDay = (ticks % kTicksPerDay) / kTicksPerSecond;
    const sys_days day{std::chrono::days{days - kUnixEpochTicks / kTicksPerDay}};
    const year_month_day ymd{day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
}

std::optional<int64_t> ParseDateTime(std::string_view text) {
    size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ReadDigits(text, pos, 4, y) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, mo) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, d) || !Expect(text, pos, 'T') ||
        !ReadDigits(text, pos, 2, h) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, mi)) {
        return std::nullopt;
    }
    if (pos < text.size() && (!Expect(text, pos, ':') || !ReadDigits(text, pos, 2, s))) {
        return std::nullopt;
    }
    if (pos != text.size() || y < 1 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    if (!ymd.ok())
        return std::nullopt;
    const int64_t days = sys_days{ymd}.time_since_epoch().count() + kUnixEpochTicks / kTicksPerDay;
    return days * kTicksPerDay + (int64_t{h} * 3600 + mi * 60 + s) * kTicksPerSecond;
}

}  // namespace meta
