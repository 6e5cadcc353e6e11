// Solver speed and memory: new states per second, bytes per stored state and
// time per level, on generated 14-tube levels (12 colours, capacity 4, two
// empty tubes, fixed seed) and, when given, on the level files of a folder.
//
//   bench_solver_search [--colours C --empties E --levels N --seed S --from K]
//                       [--hardest K] [FOLDER]
//
// Without a set on the command line two sets are solved: 24 levels of 12
// colours and 2 empty tubes, and 20 of 11 colours and 3 empty tubes (large
// searches, one of them a full 2,000,000-state search).
// With a folder, the K levels whose files record the most nodesGenerated are
// solved (all of them when --hardest is not given); without one, the ten
// hardest levels of the shipped pack (assets/level).
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "level/shuffled_level.h"
#include "level/struct_level.h"
#include "solver/game_solver.h"

namespace {

struct Totals {
    double seconds = 0;
    int64_t states = 0;
    double worstBytesPerState = 0;
    double fullSearchSeconds = -1;  // a search that stored the whole node limit, fresh solver
    double fullSearchReusedSeconds =
        -1;                    // the same on a solver that searched before (as in a batch)
    double reusedSeconds = 0;  // every level again on one solver kept for the group
};

solver::GameSolverDef BenchDef() {
    solver::GameSolverDef def;
    def.writeLog = false;
    def.seed = 1;
    return def;
}

// Each level on a fresh solver, so no run profits from memory an earlier one
// left mapped; then again on `kept`, a solver that searched the levels
// before (as in a batch, whose workers keep their memory).
void Solve(const std::string& name, StructLevel level, Totals& totals, solver::GameSolver& kept) {
    solver::GameSolver solver(BenchDef());
    const StructLevel original = level;
    {
        StructLevel again = original;
        totals.reusedSeconds += kept.Init(again, true, name).seconds;
    }
    const auto r = solver.Init(level, true, name);
    const double rate = r.seconds > 0 ? r.nodesGenerated / r.seconds : 0;
    const double bytes =
        r.nodesGenerated > 0 ? static_cast<double>(r.storageBytes) / r.nodesGenerated : 0;
    fmt::print("{:<24} {:>14} {:>9} {:>6} {:>10.3f} {:>14.0f} {:>10.1f}\n", name,
               solver::OutcomeName(r.outcome), r.nodesGenerated, r.optimalMoves, r.seconds * 1000,
               rate, bytes);
    totals.seconds += r.seconds;
    totals.states += r.nodesGenerated;
    if (r.nodesGenerated >= 100000)
        totals.worstBytesPerState = std::max(totals.worstBytesPerState, bytes);
    if (r.outcome == solver::SolveOutcome::Aborted) {
        totals.fullSearchSeconds = std::max(totals.fullSearchSeconds, r.seconds);
        StructLevel again = original;
        const auto second = solver.Init(again, true, name);  // pages kept from the first run
        totals.fullSearchReusedSeconds = std::max(totals.fullSearchReusedSeconds, second.seconds);
    }
}

void Header() {
    fmt::print("{:<24} {:>14} {:>9} {:>6} {:>10} {:>14} {:>10}\n", "level", "outcome", "states",
               "moves", "ms", "states/s", "B/state");
}

void Summary(const char* what, const Totals& t) {
    fmt::print(
        "-- {}: {} states in {:.3f} s = {:.0f} new states/s on one core (fresh solver per level)\n",
        what, t.states, t.seconds, t.seconds > 0 ? t.states / t.seconds : 0);
    fmt::print(
        "-- {}: {} states in {:.3f} s = {:.0f} new states/s on one core (one solver kept, as in a "
        "batch)\n",
        what, t.states, t.reusedSeconds, t.reusedSeconds > 0 ? t.states / t.reusedSeconds : 0);
    fmt::print("-- {}: bytes per stored state (searches of 100000+ states, worst) = {:.1f}\n", what,
               t.worstBytesPerState);
    if (t.fullSearchSeconds >= 0) {
        fmt::print(
            "-- {}: full {}-state search (node limit reached) in {:.3f} s on a fresh solver, "
            "{:.3f} s on one that searched before (as in a batch)\n",
            what, solver::GameSolver::N_MAXNODES, t.fullSearchSeconds, t.fullSearchReusedSeconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int levels = 24;
    int from = 1;  // solve only levels from this one on (the draws stay the same)
    int colours = 12;
    int empties = 2;
    int capacity = 4;
    uint64_t seed = 20261222;
    size_t hardest = 0;
    bool custom = false;  // a generated set chosen on the command line
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--levels" && i + 1 < argc) {
            levels = std::atoi(argv[++i]);
            custom = true;
        } else if (a == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
            custom = true;
        } else if (a == "--from" && i + 1 < argc) {
            from = std::atoi(argv[++i]);
            custom = true;
        } else if (a == "--colours" && i + 1 < argc) {
            colours = std::atoi(argv[++i]);
            custom = true;
        } else if (a == "--capacity" && i + 1 < argc) {
            capacity = std::atoi(argv[++i]);
            custom = true;
        } else if (a == "--empties" && i + 1 < argc) {
            empties = std::atoi(argv[++i]);
            custom = true;
        } else if (a == "--hardest" && i + 1 < argc) {
            hardest = static_cast<size_t>(std::atoi(argv[++i]));
        } else {
            folder = a;
        }
    }

    const auto group = [](const char* what, int colours, int capacity, int empties, uint64_t seed,
                          int levels, int from) {
        fmt::print("{}: generated levels of {} tubes, {} colours, capacity {}, seed {}\n", what,
                   colours + empties, colours, capacity, seed);
        Header();
        level::SplitMix64 rng{seed};
        Totals totals;
        solver::GameSolver kept(BenchDef());
        for (int i = 0; i < levels; ++i) {
            StructLevel l = level::ShuffledLevel(rng, colours, capacity, empties);
            if (i + 1 >= from)
                Solve(fmt::format("gen_{}", i + 1), std::move(l), totals, kept);
        }
        Summary(what, totals);
    };
    if (custom) {
        group("custom", colours, capacity, empties, seed, levels, from);
    } else {
        // Typical 14-tube levels (12 colours, 2 empty tubes): searches of
        // 5,000 to 130,000 states.
        group("12 colours", 12, 4, 2, seed, levels, from);
        // 14 tubes with 3 empty ones: searches of up to 2,000,000 states;
        // level 17 of seed 5 reaches the node limit (a full search).
        fmt::print("\n");
        group("11 colours", 11, 4, 3, 5, 20, 1);
    }

    // Without a folder: the ten hardest levels of the shipped pack, if any.
    if (folder.empty() && !custom) {
        const std::string shipped = std::string(WATERSORT_ASSETS_DIR) + "/level";
        if (std::filesystem::exists(shipped + "/Lv_1.json")) {
            folder = shipped;
            if (hardest == 0)
                hardest = 10;
        }
    }
    if (folder.empty())
        return 0;
    std::vector<std::pair<StructLevel, std::string>> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".json")
            continue;
        auto l = level::ReadLevelFile(e.path());
        if (l)
            files.emplace_back(std::move(*l), e.path().filename().string());
    }
    if (ec || files.empty()) {
        fmt::print(stderr, "no level files in {}\n", folder);
        return 2;
    }
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.first.nodesGenerated > b.first.nodesGenerated;
    });
    if (hardest > 0 && files.size() > hardest)
        files.resize(hardest);
    fmt::print("\nLevels of {} ({} files{})\n", folder, files.size(),
               hardest > 0 ? ", hardest first" : "");
    Header();
    Totals shipped;
    solver::GameSolver kept(BenchDef());
    for (auto& [l, name] : files)
        Solve(name, l, shipped, kept);
    Summary("folder", shipped);
    return 0;
}
