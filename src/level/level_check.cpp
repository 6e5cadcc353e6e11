#include "level/level_check.h"

#include <fmt/format.h>

namespace level {

base::Result<void> CheckLevel(const StructLevel& level, const LevelCheckDef& def) {
    const auto& tubes = level.data;
    if (tubes.empty())
        return base::MakeError("it has no tubes");
    if (tubes.size() > static_cast<size_t>(def.maxTubes)) {
        return base::MakeError(
            fmt::format("it has {} tubes, at most {} are supported", tubes.size(), def.maxTubes));
    }
    const size_t capacity = tubes.front().stick.size();
    if (capacity == 0)
        return base::MakeError("tube 1 has no slots");
    bool liquid = false;
    for (size_t t = 0; t < tubes.size(); ++t) {
        const auto& stick = tubes[t].stick;
        const bool fits = def.allowShorterTubes ? !stick.empty() && stick.size() <= capacity
                                                : stick.size() == capacity;
        if (!fits) {
            return base::MakeError(
                fmt::format("tube {} has {} slots, tube 1 has {}", t + 1, stick.size(), capacity));
        }
        for (size_t s = 0; s < stick.size(); ++s) {
            if (stick[s] == kEmptySlot)
                continue;
            liquid = true;
            if (s > 0 && stick[s - 1] == kEmptySlot) {
                return base::MakeError(
                    fmt::format("tube {} has an empty slot below a layer (slot {})", t + 1, s));
            }
        }
    }
    if (!liquid)
        return base::MakeError("it holds no liquid");
    return {};
}

}  // namespace level
