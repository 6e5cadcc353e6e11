#pragma once
// The settings-store keys the analytics sink and remote configuration read
// and write (the whole table lives with the profile's settings list).
#include <cstdint>

namespace Analytics::keys {

inline constexpr const char* count_ss = "count_ss";                  // int, default 0
inline constexpr const char* total_time_play = "total_time_play";    // the float entry: seconds
inline constexpr const char* current_level1 = "current_level1";      // int, default 1
inline constexpr const char* levelUnlockAds = "levelUnlockAds";      // int
inline constexpr const char* timeAdsForce = "timeAdsForce";          // int
inline constexpr const char* taichi_threshold = "taichi_threshold";  // float

}  // namespace Analytics::keys
