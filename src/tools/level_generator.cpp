#include "tools/level_generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "level/pour_rule.h"
#include "solver/batch_solve.h"

namespace tools {
namespace {

// splitmix64: the same draws on every machine and library.
struct Rng {
    uint64_t s;
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

// A shuffled candidate: full tubes first, then the empty ones. Colours are
// numbered in order of first appearance, as the solver would renumber them.
StructLevel Draw(Rng& rng, const LevelPlan& plan, int capacity) {
    std::vector<int32_t> layers;
    for (int c = 1; c <= plan.colours; ++c)
        layers.insert(layers.end(), capacity, c);
    for (size_t i = layers.size(); i > 1; --i) {
        std::swap(layers[i - 1], layers[rng.Below(static_cast<uint32_t>(i))]);
    }
    StructLevel l;
    l.typeLevel = plan.type;
    for (int t = 0; t < plan.colours; ++t) {
        l.data.push_back({std::vector<int32_t>(layers.begin() + t * capacity,
                                               layers.begin() + (t + 1) * capacity)});
    }
    for (int e = 0; e < plan.empties; ++e)
        l.data.push_back({std::vector<int32_t>(capacity, 0)});
    return l;
}

}  // namespace

LevelPlan PlanLevel(int index, int count) {
    LevelPlan p;
    // Colours grow from 2 to 12 over the first 250 levels.
    p.colours = std::min(12, 2 + (index - 1) / 25);
    p.empties = 2;
    // Hidden levels every tenth level once the basics are known.
    if (index >= 30 && index % 10 == 5)
        p.type = TypeLevel::Hiden;
    // Difficulty within the candidates: rises slowly over the pack; every
    // fourth level is a hard one and the level after it a rest.
    const double progress = count > 1 ? static_cast<double>(index - 1) / (count - 1) : 0;
    p.quantile = 0.25 + 0.45 * progress;
    if (index % 4 == 0)
        p.quantile += 0.25;
    if (index % 4 == 1)
        p.quantile -= 0.2;
    // Files 1500..1899 are replayed at random by players past the last level.
    if (index >= 1500 && index <= 1899)
        p.quantile = std::max(p.quantile, 0.7);
    if (index == 2)
        p.quantile = 1;  // choosing a target matters
    p.quantile = std::clamp(p.quantile, 0.0, 1.0);
    return p;
}

double Difficulty(const solver::SolveResult& result) {
    return std::log2(std::max(1, result.nodesGenerated)) + 0.25 * result.optimalMoves;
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
        return {std::move(l), Difficulty(r), 1};
    }
    Rng rng{def.seed * 0x100000001B3ull + static_cast<uint64_t>(index)};
    struct Candidate {
        StructLevel level;
        double difficulty;
    };
    std::vector<Candidate> solved;
    int drawn = 0;
    const int wanted = std::max(1, def.candidates);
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
        solved.push_back({std::move(l), Difficulty(r)});
    }
    std::stable_sort(solved.begin(), solved.end(), [](const Candidate& a, const Candidate& b) {
        return a.difficulty < b.difficulty;
    });
    const size_t pick = static_cast<size_t>(std::lround(plan.quantile * (solved.size() - 1)));
    return {std::move(solved[pick].level), solved[pick].difficulty, drawn};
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

engine::Result<void> CheckPackLevel(const StructLevel& level, int capacity) {
    if (level.data.empty())
        return engine::MakeError("it has no tubes");
    std::map<int32_t, int> layers;
    bool emptySeen = false;
    for (size_t t = 0; t < level.data.size(); ++t) {
        const auto& stick = level.data[t].stick;
        if (static_cast<int>(stick.size()) != capacity) {
            return engine::MakeError(
                fmt::format("tube {} has {} slots, not {}", t + 1, stick.size(), capacity));
        }
        const bool empty = level::IsEmptyTube(stick);
        const bool full = level::IsFullTube(stick);
        if (std::count(stick.begin(), stick.end(), kEmptySlot) != level::FreeRoom(stick)) {
            return engine::MakeError(fmt::format("tube {} has an empty slot below a layer", t + 1));
        }
        // The hiding rule shows only the top slot, so a part-filled tube would
        // start with its top layer hidden.
        if (level.typeLevel == TypeLevel::Hiden && !empty && !full)
            return engine::MakeError(
                fmt::format("tube {} of a hidden-layer level is neither full nor empty", t + 1));
        if (!empty && emptySeen)
            return engine::MakeError(fmt::format("filled tube {} after an empty one", t + 1));
        if (empty)
            emptySeen = true;
        if (level::IsFinishedTube(stick, capacity)) {
            return engine::MakeError(fmt::format("tube {} starts finished", t + 1));
        }
        for (int32_t id : stick) {
            if (id != kEmptySlot)
                ++layers[id];
        }
    }
    for (const auto& [id, n] : layers) {
        if (n != capacity)
            return engine::MakeError(
                fmt::format("colour {} has {} layers, not {}", id, n, capacity));
    }
    if (layers.empty())
        return engine::MakeError("it has no colours");
    return {};
}

}  // namespace tools
