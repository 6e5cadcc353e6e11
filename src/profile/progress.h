#pragma once
// The two progress keys, "current_level1" and "highest_level", kept inside
// the range of level numbers a player can reach.
#include <cstdint>

namespace meta {

// One win a minute, day and night, would need a week for this many levels;
// every level number is a record in "data_level_user" (about 70 bytes of JSON
// each), so the bound also bounds that document.
inline constexpr int32_t kMaxLevelNumber = 10000;

inline bool IsValidLevelNumber(int64_t n) {
    return n >= 1 && n <= kMaxLevelNumber;
}

// A stored progress key outside 1..kMaxLevelNumber, or not a whole number at
// all ('abc', 2^40), is damaged: its original value is kept aside under
// "<key>.unreadable" (an int when it fits one, else its text), one error line
// shows it escaped, and the key
// becomes the highest valid level of the two (1 when neither is valid).
// Absent keys stay absent. Runs before anything reads progress.
void RepairProgress();

}  // namespace meta
