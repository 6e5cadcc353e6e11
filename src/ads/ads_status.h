#pragma once
// The load state shared by every format object of every ad network.
#include <cstdint>

namespace InAppAdvertising {

enum class AdsStatus : int32_t { NONE = 0, LOADING = 1, READY = 2, SHOWING = 3, WAIT_LOADING = 4 };

inline const char* StatusName(AdsStatus s) {
    switch (s) {
        case AdsStatus::LOADING:
            return "LOADING";
        case AdsStatus::READY:
            return "READY";
        case AdsStatus::SHOWING:
            return "SHOWING";
        case AdsStatus::WAIT_LOADING:
            return "WAIT_LOADING";
        case AdsStatus::NONE:
            break;
    }
    return "NONE";
}

// 2^min(6, attempt) seconds: 2, 4, 8, 16, 32, 64, 64, ...
inline double RetryDelaySeconds(int32_t attempt) {
    const int32_t e = attempt < 0 ? 0 : (attempt > 6 ? 6 : attempt);
    return static_cast<double>(1 << e);
}

}  // namespace InAppAdvertising
