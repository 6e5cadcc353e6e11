#pragma once
// The level pack generator: shuffled full tubes plus empty ones, each level
// proven solvable by the exact solver before it is kept, with a plan per
// file index (colours, empty tubes, kind, wanted difficulty). A level depends
// only on the seed and its index, so the pack is the same on any number of
// threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/result.h"
#include "level/struct_level.h"
#include "solver/game_solver.h"
#include "solver/solve_result.h"

namespace tools {

struct LevelPlan {
    int colours = 2;
    int empties = 2;
    TypeLevel type = TypeLevel::None;
    double quantile = 0.5;       // which of the solved candidates to keep, easiest 0 .. hardest 1
    double candidatesScale = 1;  // solved candidates drawn: GenerateDef::candidates times this
};

// First file index with `colours` colours (2..12): longer stretches as the
// levels grow, 12 colours from level 426 on.
int FirstLevelWithColours(int colours);

// The plan of file index `index` (1-based) in a pack of `count` levels.
LevelPlan PlanLevel(int index, int count);

// Share of the stored solution's positions where the move is forced: the
// pour rule allows only one move that is not the immediate undo of the last
// one (pours that give the same position, tubes in any order, count once).
// Replays `step`; no search.
double ForcedShare(const StructLevel& solved);

// Difficulty of a solved level from its stored solver figures:
// log2(nodesGenerated) + optimalMoves / 4 + 4 * ForcedShare.
double Difficulty(const StructLevel& solved);

struct GenerateDef {
    int count = 1900;
    uint64_t seed = 1;
    int threads = 0;     // 0: one per hardware thread
    int candidates = 8;  // solved candidates drawn per level, before the plan's scale
    int capacity = 4;
};

struct GeneratedLevel {
    StructLevel level;  // `no`, kind, tubes and the solver's results
    double difficulty = 0;
    double forcedShare = 0;
    int drawn = 0;  // candidates drawn, kept or not
};

// One level of the pack.
GeneratedLevel GenerateLevel(const GenerateDef& def, int index, solver::GameSolver& solver);

// The whole pack; `progress(done, total)` after each level, one call at a time.
std::vector<GeneratedLevel> GeneratePack(
    const GenerateDef& def, const std::function<void(size_t done, size_t total)>& progress = {});

// The rules every pack level keeps: tubes of `capacity` slots, full tubes
// first and empty tubes last, each colour exactly `capacity` layers, no tube
// finished at the start, not solved at the start.
base::Result<void> CheckPackLevel(const StructLevel& level, int capacity);

}  // namespace tools
