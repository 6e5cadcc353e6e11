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

#include "engine/result.h"
#include "level/struct_level.h"
#include "solver/game_solver.h"
#include "solver/solve_result.h"

namespace tools {

struct LevelPlan {
    int colours = 2;
    int empties = 2;
    TypeLevel type = TypeLevel::None;
    double quantile = 0.5;  // which of the solved candidates to keep, easiest 0 .. hardest 1
};

// The plan of file index `index` (1-based) in a pack of `count` levels.
LevelPlan PlanLevel(int index, int count);

// Difficulty of a solved level from the solver's figures: log2 of the
// states searched plus a quarter of the optimal length.
double Difficulty(const solver::SolveResult& result);

struct GenerateDef {
    int count = 1900;
    uint64_t seed = 1;
    int threads = 0;     // 0: one per hardware thread
    int candidates = 6;  // solved candidates drawn per level
    int capacity = 4;
};

struct GeneratedLevel {
    StructLevel level;  // `no`, kind, tubes and the solver's results
    double difficulty = 0;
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
engine::Result<void> CheckPackLevel(const StructLevel& level, int capacity);

}  // namespace tools
