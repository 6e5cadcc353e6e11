#pragma once
// The one shape check every reader of a level applies (play, the rebuild,
// replay, the solver and every tool): tubes present, every tube as long as
// the first, layers packed from the bottom, some liquid at all.
#include "base/result.h"
#include "level/struct_level.h"

namespace level {

// The solver's bound; play shows fewer (gameplay's kMaxPlayTubes).
inline constexpr int kMaxTubes = 256;

struct LevelCheckDef {
    int maxTubes = kMaxTubes;
    // A resume record carries the extra tube, shorter than the others.
    bool allowShorterTubes = false;
};

// The error names what is wrong for a person, with tubes and slots counted
// from 1 and slots from the bottom ("tube 3 has an empty slot below a layer
// (slot 2)").
base::Result<void> CheckLevel(const StructLevel& level, const LevelCheckDef& def = {});

}  // namespace level
