#pragma once
// Counters that stop at the end of their range instead of overflowing (which
// is undefined behaviour, and then a negative count stored for good).
#include <cstdint>
#include <limits>

namespace base {

inline int32_t AddSaturated(int32_t value, int64_t add) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    // Compared before adding, so even an int64 `add` cannot overflow.
    if (add > kMax - value)
        return static_cast<int32_t>(kMax);
    if (add < kMin - value)
        return static_cast<int32_t>(kMin);
    return static_cast<int32_t>(value + add);
}

}  // namespace base
