#pragma once
// Whether a level record fits the solver's model: the shared level check
// (level/level_check.h), each colour filling exactly one tube's worth, and a
// vial small enough to pack.
#include "base/result.h"
#include "level/level_check.h"
#include "level/struct_level.h"

namespace solver {

inline constexpr int kMaxTubes = level::kMaxTubes;

// The error says what is wrong, for a person ("tube 3 has 5 slots, tube 1 has 4").
base::Result<void> CheckModel(const StructLevel& level);

}  // namespace solver
