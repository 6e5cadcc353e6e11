#pragma once
// The level pack generator: shuffled full tubes plus empty ones, each level
// proven solvable by the exact solver before it is kept, with a plan per
// file index (shape, kind, wanted difficulty). A level depends only on the
// seed and its index, so the pack is the same on any number of threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/result.h"
#include "level/struct_level.h"
#include "solver/game_solver.h"
#include "solver/solve_result.h"

namespace tools {

// How a level looks on screen: full tubes (one per colour) and empty tubes.
struct LevelShape {
    int colours = 2;
    int empties = 2;
    friend bool operator==(const LevelShape&, const LevelShape&) = default;
};

struct LevelPlan {
    LevelShape shape;
    TypeLevel type = TypeLevel::None;
    double target = 0;           // wanted difficulty: the solved candidate nearest to it is kept
    double candidatesScale = 1;  // solved candidates drawn: GenerateDef::candidates times this
    int32_t stateLimit = 0;      // a tight draw: searches stop here (0: the solver's own limit)
    bool narrowFirst = false;    // try a narrow (one empty tube) level first, kept if near target
};

// The shape of a narrow try: 12 colours and one empty tube, no more tubes
// than the widest level.
inline constexpr LevelShape kNarrowShape{12, 1};
// A narrow try is kept when its difficulty is this close to the target.
inline constexpr double kNarrowTolerance = 1.0;
// Most tubes a level has at the start: two rows of 8 and 7.
inline constexpr int kMostTubes = 15;

// First file index with `colours` colours (2..12).
int FirstLevelWithColours(int colours);

// The smooth curve of wanted difficulty (before the rhythm) at file index
// `index`, from level 3 on.
double CurveAt(int index);

// The plan of file index `index` (1-based); levels 1 and 2 are the lessons.
LevelPlan PlanLevel(int index);

// Share of the stored solution's positions where the move is forced: the
// pour rule allows only one move that is not the immediate undo of the last
// one (pours that give the same position, tubes in any order, count once).
// Replays `step`; no search.
double ForcedShare(const StructLevel& solved);

// Difficulty of a solved level from its stored solver figures:
// log2(nodesGenerated) + optimalMoves / 4 + 4 * ForcedShare.
double Difficulty(const StructLevel& solved);

// The shape of a pack level: its colours and its empty tubes at the start.
LevelShape ShapeOf(const StructLevel& level);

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
    double target = 0;  // the plan's wanted difficulty
    int drawn = 0;      // candidates drawn, kept or not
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
