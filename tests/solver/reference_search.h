#pragma once
// A slow, literal form of the optimal search (plain vial lists, an ordered
// set of whole positions, the walk-back scanning every candidate) to check
// the packed search against: same counts, same reported answer.
#include <string>

#include "level/struct_level.h"

namespace solver_test {

struct ReferenceAnswer {
    int nodes = 0;
    int moves = 0;
    std::string text;  // the answer text or the failure message
};

// `level` must already hold colours 1..n (as after a solver run).
ReferenceAnswer ReferenceSolve(const StructLevel& level, int maxNodes = 2000000);

}  // namespace solver_test
