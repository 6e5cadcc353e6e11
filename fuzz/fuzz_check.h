#pragma once
// What the fuzz targets share: a failed property ends the run with a message,
// which libFuzzer reports as a crash and keeps the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/result.h"
#include "level/struct_level.h"
#include "level/level_check.h"

namespace fuzz {

[[noreturn]] inline void Fail(std::string_view what) {
    std::fprintf(stderr, "fuzz property failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::abort();
}

inline void Require(bool ok, std::string_view what) {
    if (!ok)
        Fail(what);
}

// The one validation of a level record every target calls: the level
// module's own, which play, replay, the solver and the tools share.
inline base::Result<void> ValidateLevel(const StructLevel& level) {
    return level::CheckLevel(level);
}

// A small deterministic generator seeded from the input, for choices a
// target makes about an input it cannot take them from.
class Draw {
  public:
    Draw(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            state_ = (state_ ^ data[i]) * 1099511628211ull;
    }
    uint32_t Next(uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return bound == 0 ? 0 : static_cast<uint32_t>(state_ % bound);
    }

  private:
    uint64_t state_ = 1469598103934665603ull;
};

}  // namespace fuzz
