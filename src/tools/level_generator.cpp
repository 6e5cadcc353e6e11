#include "tools/level_generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "level/level_check.h"
#include "level/pour_rule.h"
#include "level/shuffled_level.h"
#include "solver/batch_solve.h"

namespace tools {
namespace {

constexpr int kMaxColours = 12;

// First level with 3, 4, .. 12 colours. Levels 1 and 2 are the lessons and
// 3-4 have 2 colours; then a new colour every four levels up to 6, and each
// later count stays a little longer than the last, so a player settles in.
constexpr int kFirstWithColours[] = {5, 9, 13, 17, 23, 31, 41, 54, 70, 90};

// The wanted difficulty where each colour count starts: between the hard
// end of the count before and the easy end of the new one (measured over
// hundreds of draws per count), so a new colour is no wall. Level 3 starts
// at the hard end of 2 colours, near the lesson before it (whose forced
// pours weigh in the measure). After 12 colours a slow rise to the end.
struct Knot {
    int level;
    double difficulty;
};
constexpr Knot kCurve[] = {{3, 5.4},   {5, 6.3},    {9, 9.0},    {13, 11.7}, {17, 14.3},
                           {23, 16.0}, {31, 17.8},  {41, 19.5},  {54, 20.9}, {70, 22.3},
                           {90, 23.0}, {300, 24.0}, {1900, 25.8}};

// Rhythm: an eight-level wave over the curve, peak at i % 8 == 4 and trough
// at i % 8 == 0. Eight does not divide ten, so the hidden levels (every
// tenth) fall on every part of it. Small at first, full from level 96.
constexpr double kWave[] = {-1, -0.5, 0, 0.5, 1, 0.5, 0, -0.5};
constexpr double kWaveHeight = 1.5;

// The long run's shapes: the difficulties each reaches by the measure with
// its number of solved candidates (its easy end to its hard end), and how
// often it is picked among those that reach a target. Boards with 10 or 11
// colours come near their hard end only among many candidates, which
// solve fast; a tight 3-empty board is slow to find, so few are drawn.
struct LongRunShape {
    LevelShape shape;
    int weight;
    double candidatesScale;
    double lowest, highest;
};
constexpr LongRunShape kLongRun[] = {
    {{10, 2}, 2, 4, 0, 24.2},
    {{11, 2}, 2, 4, 21.5, 25.3},
    {{12, 2}, 3, 3, 22.8, 26.5},
    {{12, 3}, 1, 0.375, 24.0, 1e9},
};

// Three empty tubes give wide searches: a random 12-colour board searches
// about 2^19 states and measures 29. The tight draw keeps the boards whose
// search stays small, stopping a search at 2^(target - 8.5) states: with
// their 33 to 40 moves the boards within it measure up to about a point
// above the target, most of them a little below it.
int32_t TightLimit(double target) {
    return static_cast<int32_t>(std::lround(std::exp2(target - 8.5)));
}

// Narrow levels top out near 21.4 by the measure (600 solvable 12-colour
// draws); beyond that a try cannot come near the target.
constexpr double kNarrowReach = 21.4;

// A fixed hash of the level index: the plan does not depend on the seed.
uint64_t IndexHash(int index) {
    level::SplitMix64 h{static_cast<uint64_t>(index) * 0xD1B54A32D192ED03ull};
    return h.Next();
}

const LongRunShape& PickLongRunShape(int index, double target) {
    int total = 0;
    for (const auto& s : kLongRun) {
        if (target >= s.lowest && target <= s.highest)
            total += s.weight;
    }
    if (total == 0)
        return kLongRun[2];
    int pick = static_cast<int>(IndexHash(index) % static_cast<uint64_t>(total));
    for (const auto& s : kLongRun) {
        if (target < s.lowest || target > s.highest)
            continue;
        if (pick < s.weight)
            return s;
        pick -= s.weight;
    }
    return kLongRun[2];
}

}  // namespace

int FirstLevelWithColours(int colours) {
    if (colours <= 2)
        return 1;
    return kFirstWithColours[std::min(colours, kMaxColours) - 3];
}

double CurveAt(int index) {
    if (index <= kCurve[0].level)
        return kCurve[0].difficulty;
    for (size_t k = 1; k < std::size(kCurve); ++k) {
        const Knot& a = kCurve[k - 1];
        const Knot& b = kCurve[k];
        if (index <= b.level || k + 1 == std::size(kCurve)) {
            // Past the last knot the last slope goes on.
            return a.difficulty + (b.difficulty - a.difficulty) * (index - a.level) /
                                      static_cast<double>(b.level - a.level);
        }
    }
    return kCurve[std::size(kCurve) - 1].difficulty;
}

LevelPlan PlanLevel(int index) {
    LevelPlan p;
    if (index <= 2) {
        p.shape = {index, 0};  // the lessons, made by hand
        return p;
    }
    int colours = 2;
    while (colours < kMaxColours && index >= FirstLevelWithColours(colours + 1))
        ++colours;
    p.shape = {colours, 2};
    // Hidden levels every tenth level once the basics are known.
    if (index >= 30 && index % 10 == 5)
        p.type = TypeLevel::Hiden;
    const double height = std::min(kWaveHeight, 0.3 + 0.0125 * index);
    p.target = CurveAt(index) + height * kWave[index % 8];
    if (colours < kMaxColours)
        return p;
    // The long run mixes shapes at the same measured difficulty.
    const LongRunShape& pick = PickLongRunShape(index, p.target);
    p.shape = pick.shape;
    p.candidatesScale = pick.candidatesScale;
    if (p.shape.empties == 3)
        p.stateLimit = TightLimit(p.target);
    // A narrow level at the wave's trough when one can be hard enough. Not
    // hidden: with covered layers and one empty tube a player can only guess.
    p.narrowFirst =
        index % 8 == 0 && p.type != TypeLevel::Hiden && p.target <= kNarrowReach + kNarrowTolerance;
    return p;
}

double ForcedShare(const StructLevel& solved) {
    if (!solved.step)
        return 0;
    auto moves = level::ParseMoves(*solved.step);
    if (!moves.ok() || moves->empty())
        return 0;
    const int capacity = level::CapacityOf(solved);
    // Positions compared with tubes in any order: pours that differ only in
    // which of two alike tubes they use are one choice for the player.
    const auto canonical = [](std::vector<level::Tube> tubes) {
        std::sort(tubes.begin(), tubes.end());
        return tubes;
    };
    auto board = level::TubesOf(solved);
    std::vector<level::Tube> before;  // canonical, the position before the last pour
    int forced = 0;
    for (const level::Move& played : *moves) {
        std::vector<std::vector<level::Tube>> choices;
        const int n = static_cast<int>(board.size());
        for (int s = 1; s <= n && choices.size() < 2; ++s) {
            for (int t = 1; t <= n && choices.size() < 2; ++t) {
                auto next = board;
                if (s == t || !level::ApplyMove(next, capacity, {s, t}).ok())
                    continue;
                next = canonical(std::move(next));
                if (next == before)
                    continue;  // undoes the last pour
                if (std::find(choices.begin(), choices.end(), next) == choices.end())
                    choices.push_back(std::move(next));
            }
        }
        if (choices.size() == 1)
            ++forced;
        before = canonical(board);
        if (!level::ApplyMove(board, capacity, played).ok())
            return 0;  // not this level's solution
    }
    return static_cast<double>(forced) / static_cast<double>(moves->size());
}

double Difficulty(const StructLevel& solved) {
    return std::log2(std::max(1, solved.nodesGenerated)) + 0.25 * solved.optimalMoves +
           4 * ForcedShare(solved);
}

LevelShape ShapeOf(const StructLevel& level) {
    std::set<int32_t> ids;
    int empties = 0;
    for (const auto& d : level.data) {
        if (level::IsEmptyTube(d.stick))
            ++empties;
        for (int32_t id : d.stick) {
            if (id != kEmptySlot)
                ids.insert(id);
        }
    }
    return {static_cast<int>(ids.size()), empties};
}

namespace {

// Level 1 teaches one pour (the first-level guide points at the first tube,
// then at the second): two half-filled tubes of one colour.
StructLevel FirstPourLevel(int capacity) {
    StructLevel l;
    const int half = capacity / 2;
    for (int t = 0; t < 2; ++t) {
        std::vector<int32_t> stick(capacity, kEmptySlot);
        std::fill_n(stick.begin(), t == 0 ? capacity - half : half, 1);
        l.data.push_back({std::move(stick)});
    }
    return l;
}

// Level 2 teaches choosing the target (its guide marks, for the lifted
// tube, the tubes that take its top colour and those that refuse it): three
// tubes with room and no empty one, so every first lift shows a cross, and
// each tube that can pour has one right target. Two colours, no dead end,
// won in four pours.
StructLevel TargetChoiceLevel(int capacity) {
    assert(capacity >= 3 && "the target-choice lesson needs tubes of 3 slots or more");
    const auto tube = [&](std::vector<int32_t> layers) {
        layers.resize(capacity, kEmptySlot);
        return Data{std::move(layers)};
    };
    std::vector<int32_t> a(capacity - 2, 1), b(capacity - 2, 2);
    a.push_back(2);
    b.push_back(1);
    StructLevel l;
    l.data = {tube(a), tube(b), tube({1, 2})};
    return l;
}

struct Candidate {
    StructLevel level;
    double difficulty = 0;
    double forcedShare = 0;
};

Candidate Solved(StructLevel l, int index, const solver::SolveResult& r) {
    l.no = index;
    l.nodesGenerated = r.nodesGenerated;
    l.optimalMoves = r.optimalMoves;
    l.step = r.step;
    const double forced = ForcedShare(l);
    const double difficulty = Difficulty(l);
    return {std::move(l), difficulty, forced};
}

// A level that is not drawn: solved as it is.
GeneratedLevel Lesson(StructLevel l, int index, solver::GameSolver& solver) {
    const auto r = solver.Init(l, true, fmt::format("Lv_{}", index));
    assert(r.outcome == solver::SolveOutcome::Solved && "a lesson level must be solvable");
    Candidate c = Solved(std::move(l), index, r);
    return {std::move(c.level), c.difficulty, c.forcedShare, c.difficulty, 1};
}

// Close enough: a candidate this near the target ends the draw.
constexpr double kOnTarget = 0.15;
// Too far: while the nearest misses by more, the draw goes on, up to
// `most` solved candidates.
constexpr double kNearTarget = 1.0;

// Boards drawn for one shape at most: a plan whose shape (or search limit)
// almost never gives a solvable board ends rather than hangs.
constexpr int kMostDraws = 1000000;

// Draws shuffled candidates of `shape` until `wanted` are solved (more, up
// to `most`, while none is near the target), or one is on target, and keeps
// in `best` the one nearest the target (the first drawn of equals). False
// when no board within kMostDraws was solved.
bool Nearest(level::SplitMix64& rng, LevelShape shape, const LevelPlan& plan, int wanted, int most,
             int capacity, int index, solver::GameSolver& solver, int& drawn, Candidate& best) {
    bool found = false;
    const auto miss = [&] { return std::abs(best.difficulty - plan.target); };
    for (int solved = 0, tries = 0; (solved < wanted || (miss() > kNearTarget && solved < most)) &&
                                    (found || tries < kMostDraws);
         ++tries) {
        ++drawn;
        StructLevel l = level::ShuffledLevel(rng, shape.colours, capacity, shape.empties);
        l.typeLevel = plan.type;
        if (!CheckPackLevel(l, capacity).ok())
            continue;  // a finished tube at the start
        const auto r = solver.Init(l, true, fmt::format("Lv_{}", index));
        if (r.outcome != solver::SolveOutcome::Solved)
            continue;  // no solution, or the node limit (the tight draw's too)
        ++solved;
        Candidate c = Solved(std::move(l), index, r);
        if (!found || std::abs(c.difficulty - plan.target) < miss())
            best = std::move(c);
        found = true;
        if (miss() <= kOnTarget)
            break;
    }
    return found;
}

}  // namespace

GeneratedLevel GenerateLevel(const GenerateDef& def, int index, solver::GameSolver& solver) {
    if (index == 1)
        return Lesson(FirstPourLevel(def.capacity), index, solver);
    if (index == 2)
        return Lesson(TargetChoiceLevel(def.capacity), index, solver);
    const LevelPlan plan = PlanLevel(index);
    level::SplitMix64 rng{def.seed * 0x100000001B3ull + static_cast<uint64_t>(index)};
    const auto count = [&](double scale) {
        return std::max(1, static_cast<int>(std::lround(def.candidates * scale)));
    };
    int drawn = 0;
    Candidate kept;
    bool found = false;
    if (plan.narrowFirst) {
        // Most narrow boards have no solution, and of the solvable ones only
        // the hardest come near the target: a fixed number, then give up.
        const int n = count(1.5);
        found = Nearest(rng, kNarrowShape, plan, n, n, def.capacity, index, solver, drawn, kept) &&
                std::abs(kept.difficulty - plan.target) <= kNarrowTolerance;
    }
    if (!found) {
        const int n = count(plan.candidatesScale);
        if (plan.stateLimit > 0) {
            // A solver keeps its limit for life; this one lives for the level.
            solver::GameSolverDef sd;
            sd.writeLog = false;
            sd.maxNodes = plan.stateLimit;
            solver::GameSolver tight(sd);
            found =
                Nearest(rng, plan.shape, plan, n, 4 * n, def.capacity, index, tight, drawn, kept);
        } else {
            found =
                Nearest(rng, plan.shape, plan, n, 4 * n, def.capacity, index, solver, drawn, kept);
        }
    }
    // Only a plan out of reach of every board gets here: 12 colours and 2
    // empty tubes are solvable nearly always.
    assert((found || !"the plan's shape gave no solvable board"));
    while (!found)
        found =
            Nearest(rng, {kMaxColours, 2}, plan, 1, 1, def.capacity, index, solver, drawn, kept);
    return {std::move(kept.level), kept.difficulty, kept.forcedShare, plan.target, drawn};
}

std::vector<GeneratedLevel> GeneratePack(const GenerateDef& def,
                                         const std::function<void(size_t, size_t)>& progress) {
    const size_t total = static_cast<size_t>(std::max(0, def.count));
    std::vector<GeneratedLevel> pack(total);
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t done = 0;
    const auto work = [&] {
        solver::GameSolverDef sd;
        sd.writeLog = false;
        solver::GameSolver solver(sd);
        for (size_t i = next++; i < total; i = next++) {
            pack[i] = GenerateLevel(def, static_cast<int>(i) + 1, solver);
            std::lock_guard guard(lock);
            ++done;
            if (progress)
                progress(done, total);
        }
    };
    const int n = solver::BatchThreads(def.threads, total);
    std::vector<std::thread> workers;
    for (int t = 1; t < n; ++t)
        workers.emplace_back(work);
    work();
    for (auto& w : workers)
        w.join();
    return pack;
}

base::Result<void> CheckPackLevel(const StructLevel& level, int capacity) {
    if (auto shape = level::CheckLevel(level); !shape)
        return shape;
    std::map<int32_t, int> layers;
    bool emptySeen = false;
    for (size_t t = 0; t < level.data.size(); ++t) {
        const auto& stick = level.data[t].stick;
        if (static_cast<int>(stick.size()) != capacity) {
            return base::MakeError(
                fmt::format("tube {} has {} slots, not {}", t + 1, stick.size(), capacity));
        }
        const bool empty = level::IsEmptyTube(stick);
        const bool full = level::IsFullTube(stick);
        if (std::count(stick.begin(), stick.end(), kEmptySlot) != level::FreeRoom(stick)) {
            return base::MakeError(fmt::format("tube {} has an empty slot below a layer", t + 1));
        }
        // The hiding rule shows only the top slot, so a part-filled tube would
        // start with its top layer hidden.
        if (level.typeLevel == TypeLevel::Hiden && !empty && !full)
            return base::MakeError(
                fmt::format("tube {} of a hidden-layer level is neither full nor empty", t + 1));
        if (!empty && emptySeen)
            return base::MakeError(fmt::format("filled tube {} after an empty one", t + 1));
        if (empty)
            emptySeen = true;
        if (level::IsFinishedTube(stick, capacity)) {
            return base::MakeError(fmt::format("tube {} starts finished", t + 1));
        }
        for (int32_t id : stick) {
            if (id != kEmptySlot)
                ++layers[id];
        }
    }
    for (const auto& [id, n] : layers) {
        if (n != capacity)
            return base::MakeError(fmt::format("colour {} has {} layers, not {}", id, n, capacity));
    }
    if (layers.empty())
        return base::MakeError("it has no colours");
    return {};
}

}  // namespace tools
