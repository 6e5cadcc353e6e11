#pragma once
// Solving many levels at once: each worker thread owns one GameSolver and
// takes the next level from a shared counter, so one level is still solved
// on one thread while a batch uses several.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "level/struct_level.h"
#include "solver/game_solver.h"
#include "solver/solve_result.h"

namespace solver {

struct BatchLevel {
    std::string name;   // names the level in a refusal message
    StructLevel level;  // renumbered in place by its run
};

struct BatchDef {
    int threads = 0;       // 0: one per hardware thread
    GameSolverDef solver;  // each worker's solver
};

// Called after each level, from the worker that solved it, one call at a
// time (under the batch's lock): the level's index and result, and the
// number of levels done so far.
using BatchProgress = std::function<void(size_t index, const SolveResult& result, size_t done)>;

std::vector<SolveResult> SolveBatch(std::vector<BatchLevel>& levels, const BatchDef& def,
                                    const BatchProgress& progress = {});

// The worker count SolveBatch uses for `threads` and `levels` levels.
int BatchThreads(int threads, size_t levels);

}  // namespace solver
