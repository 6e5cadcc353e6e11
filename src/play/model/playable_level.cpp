#include "play/model/playable_level.h"

#include <fmt/format.h>

#include "level/level_check.h"
#include "level/pour_rule.h"

namespace gameplay {

base::Result<void> CheckPlayable(const StructLevel& level, bool resume) {
    level::LevelCheckDef def;
    def.maxTubes = kMaxPlayTubes + (resume ? 1 : 0);
    def.allowShorterTubes = resume;
    if (auto ok = level::CheckLevel(level, def); !ok)
        return ok;
    const int capacity = level::CapacityOf(level);
    if (capacity > kMaxCapacity) {
        return base::MakeError(
            fmt::format("capacity {} is above the {} slots a tube shows", capacity, kMaxCapacity));
    }
    return {};
}

}  // namespace gameplay
