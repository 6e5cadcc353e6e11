#pragma once
// What play can show: the shared level check plus the bounds of the board
// (tubes the layout keeps tappable, slots a tube template draws).
#include "base/result.h"
#include "level/struct_level.h"

namespace gameplay {

// Two rows of 12: on a 9:16 phone each tube is still about 5 mm wide.
inline constexpr int kMaxPlayTubes = 24;
// The layer boxes of a tube template.
inline constexpr int kMaxCapacity = 8;

// A level file (every tube as long as the first). With `resume`, the record
// of a running board: the extra tube may be shorter and one tube more is allowed.
base::Result<void> CheckPlayable(const StructLevel& level, bool resume = false);

}  // namespace gameplay
