#pragma once
// Settings-store keys that puzzle play reads and writes.
namespace gameplay::keys {

inline constexpr const char* kCurrentLevel = "current_level1";    // level number being played
inline constexpr const char* kHighestLevel = "highest_level";     // highest level number reached
inline constexpr const char* kDataLevelUser = "data_level_user";  // per-level records (JSON)
inline constexpr const char* kResumeRecord = "currentLevel";  // resume record (JSON), "" for none
inline constexpr const char* kIsUseItem = "is_use_item";  // 1 once a booster was used this level

}  // namespace gameplay::keys
