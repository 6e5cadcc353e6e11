#include "tools/level_generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "level/level_check.h"
#include "level/pour_rule.h"
#include "level/shuffled_level.h"
#include "solver/batch_solve.h"

namespace tools {
namespace {

// A shuffled candidate: full tubes first, then the empty ones.
StructLevel Draw(level::SplitMix64& rng, const LevelPlan& plan, int capacity) {
    StructLevel l = level::ShuffledLevel(rng, plan.colours, capacity, plan.empties);
    l.typeLevel = plan.type;
    return l;
}

// Levels played with 2, 3, .. 11 colours: each new colour count stays a
// little longer than the last, so a player has time to settle into it.
constexpr int kColourStretch[] = {15, 20, 25, 30, 35, 40, 50, 60, 70, 80};
constexpr int kMaxColours = 12;

}  // namespace

int FirstLevelWithColours(int colours) {
    int first = 1;
    for (int c = 2; c < std::min(colours, kMaxColours); ++c)
        first += kColourStretch[c - 2];
    return first;
}

LevelPlan PlanLevel(int index, int count) {
    LevelPlan p;
    p.colours = 2;
    while (p.colours < kMaxColours && index >= FirstLevelWithColours(p.colours + 1))
        ++p.colours;
    p.empties = 2;
    // Hidden levels every tenth level once the basics are known.
    if (index >= 30 && index % 10 == 5)
        p.type = TypeLevel::Hiden;
    // Within a colour count the kept quantile climbs from its easy end to its
    // hard end, so the last levels of one count meet the first of the next
    // and a new colour is no wall. The last count (12) runs to the end of the
    // pack: a slow rise with more candidates, so its hard end grows harder.
    const int first = FirstLevelWithColours(p.colours);
    const int last =
        p.colours < kMaxColours ? FirstLevelWithColours(p.colours + 1) - 1 : std::max(count, first);
    const double along =
        last > first ? static_cast<double>(index - first) / static_cast<double>(last - first) : 0;
    if (p.colours < kMaxColours) {
        p.quantile = 0.2 + 0.6 * along;
        p.candidatesScale = 1.5;  // few colours solve fast; a wide choice
    } else {
        p.quantile = 0.3 + 0.65 * along;
        p.candidatesScale = 1.5 + 1.5 * along;
    }
    // Rhythm: every fourth level is a hard one and the level after it a rest.
    if (index % 4 == 0)
        p.quantile += 0.15;
    if (index % 4 == 1)
        p.quantile -= 0.15;
    if (index == 2)
        p.quantile = 1;  // choosing a target matters
    p.quantile = std::clamp(p.quantile, 0.0, 1.0);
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

}  // namespace

GeneratedLevel GenerateLevel(const GenerateDef& def, int index, solver::GameSolver& solver) {
    const LevelPlan plan = PlanLevel(index, def.count);
    if (index == 1) {
        StructLevel l = FirstPourLevel(def.capacity);
        const auto r = solver.Init(l, true, "Lv_1");
        l.no = index;
        l.nodesGenerated = r.nodesGenerated;
        l.optimalMoves = r.optimalMoves;
        l.step = r.step;
        const double difficulty = Difficulty(l);
        const double forced = ForcedShare(l);
        return {std::move(l), difficulty, forced, 1};
    }
    level::SplitMix64 rng{def.seed * 0x100000001B3ull + static_cast<uint64_t>(index)};
    struct Candidate {
        StructLevel level;
        double difficulty;
        double forcedShare;
    };
    std::vector<Candidate> solved;
    int drawn = 0;
    const int wanted =
        std::max(1, static_cast<int>(std::lround(def.candidates * plan.candidatesScale)));
    while (static_cast<int>(solved.size()) < wanted) {
        ++drawn;
        StructLevel l = Draw(rng, plan, def.capacity);
        if (!CheckPackLevel(l, def.capacity).ok())
            continue;  // a finished tube at the start
        const auto r = solver.Init(l, true, fmt::format("Lv_{}", index));
        if (r.outcome != solver::SolveOutcome::Solved)
            continue;  // no solution or the node limit
        l.no = index;
        l.nodesGenerated = r.nodesGenerated;
        l.optimalMoves = r.optimalMoves;
        l.step = r.step;
        const double forced = ForcedShare(l);
        const double difficulty = Difficulty(l);
        solved.push_back({std::move(l), difficulty, forced});
    }
    std::stable_sort(solved.begin(), solved.end(), [](const Candidate& a, const Candidate& b) {
        return a.difficulty < b.difficulty;
    });
    const size_t pick = static_cast<size_t>(std::lround(plan.quantile * (solved.size() - 1)));
    return {std::move(solved[pick].level), solved[pick].difficulty, solved[pick].forcedShare,
            drawn};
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
