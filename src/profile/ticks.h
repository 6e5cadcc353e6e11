#pragma once
// Time stamps as the profile stores them: 100-nanosecond ticks since
// 0001-01-01 00:00, and a culture-independent date-time text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meta {

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;
// Ticks at 1970-01-01 00:00.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// The wall clock as UTC ticks, and as local ticks (UTC shifted by the local offset).
int64_t UtcNowTicks();
int64_t LocalNowTicks();

// "2026-12-22T23:47:41": ISO 8601 without zone, whatever the device's language.
std::string FormatDateTime(int64_t ticks);
// Reads the form FormatDateTime writes (seconds optional); nullopt otherwise.
std::optional<int64_t> ParseDateTime(std::string_view text);

}  // namespace meta
