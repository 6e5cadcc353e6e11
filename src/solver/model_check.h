#pragma once
// Whether a level record fits the solver's model: the shared level check
// (level/level_check.h), each colour filling exactly one tube's worth, and a
// vial small enough to pack.
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "level/level_check.h"
#include "level/struct_level.h"

namespace solver {

inline constexpr int kMaxTubes = level::kMaxTubes;

// The error says what is wrong, for a person ("tube 3 has 5 slots, tube 1 has 4").
base::Result<void> CheckModel(const StructLevel& level);

// Whether a kept start (one colour list per vial, top slot first) can be
// searched on a model of `vials` vials of `volume` slots and `colours`
// colours: the right shape, colours 1..colours each filling one vial's
// worth, empty slots only above the layers. Without this a start with fewer
// blocks than colours gives the search a negative pass count.
base::Result<void> CheckKeptStart(const std::vector<std::vector<int32_t>>& start, int32_t vials,
                                  int32_t volume, int32_t colours);

}  // namespace solver
