// Solver speed and memory: new states per second, bytes per stored state,
// time per level and memory per search, on fixed generated sets and on level
// files; then the same levels as one batch on 1, 2 and 4 threads.
//
//   bench_solver_search [--colours C --capacity V --empties E --levels N --seed S --from K]
//                       [--hardest K] [FOLDER]
//
// Without a set on the command line these are solved: 24 levels of 12
// colours and 2 empty tubes, 20 of 11 colours and 3 empty tubes (large
// searches, one of them a full 2,000,000-state search), the larger set of
// solver_levels.h (16-22 tubes, up to 20 colours, capacity 4-6) and the ten
// hardest levels of the shipped pack (assets/level). With a folder, the K
// levels whose files record the most nodesGenerated (all when --hardest is
// not given).
//
// Every level is solved on a fresh solver (nothing profits from memory an
// earlier search left mapped) and again on one solver kept for the set, as
// the workers of a batch keep theirs.
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "level/shuffled_level.h"
#include "level/struct_level.h"
#include "solver/batch_solve.h"
#include "solver/game_solver.h"
#include "solver_levels.h"

namespace {

using Named = std::vector<std::pair<std::string, StructLevel>>;

struct Totals {
    double seconds = 0;  // fresh solver per level
    double keptSeconds = 0;
    int64_t states = 0;
    double worstBytesPerState = 0;  // searches of 100,000+ states
    size_t mostBytes = 0;           // the largest search's memory
    double slowestLevel = 0;
    double fullSearchSeconds = -1;  // a search that stored the whole node limit, fresh solver
    double fullSearchKeptSeconds = -1;
};

solver::GameSolverDef BenchDef() {
    solver::GameSolverDef def;
    def.writeLog = false;
    def.seed = 1;
    return def;
}

void Solve(const std::string& name, const StructLevel& original, Totals& totals,
           solver::GameSolver& kept) {
    StructLevel level = original;
    solver::SolveResult r;
    {
        solver::GameSolver fresh(BenchDef());
        r = fresh.Init(level, true, name);
    }
    level = original;
    const auto again = kept.Init(level, true, name);
    const double rate = r.seconds > 0 ? r.nodesGenerated / r.seconds : 0;
    const double bytes =
        r.nodesGenerated > 0 ? static_cast<double>(r.storageBytes) / r.nodesGenerated : 0;
    fmt::print("{:<24} {:>12} {:>8} {:>5} {:>9.2f} {:>9.2f} {:>10.0f} {:>8.1f} {:>8.1f}\n", name,
               solver::OutcomeName(r.outcome), r.nodesGenerated, r.optimalMoves, r.seconds * 1000,
               again.seconds * 1000, rate, bytes, r.storageBytes / 1048576.0);
    totals.seconds += r.seconds;
    totals.keptSeconds += again.seconds;
    totals.states += r.nodesGenerated;
    totals.mostBytes = std::max(totals.mostBytes, r.storageBytes);
    totals.slowestLevel = std::max(totals.slowestLevel, r.seconds);
    if (r.nodesGenerated >= 100000)
        totals.worstBytesPerState = std::max(totals.worstBytesPerState, bytes);
    if (r.outcome == solver::SolveOutcome::Aborted) {
        totals.fullSearchSeconds = std::max(totals.fullSearchSeconds, r.seconds);
        totals.fullSearchKeptSeconds = std::max(totals.fullSearchKeptSeconds, again.seconds);
    }
}

void Run(const std::string& what, const Named& levels) {
    fmt::print("{}\n", what);
    fmt::print("{:<24} {:>12} {:>8} {:>5} {:>9} {:>9} {:>10} {:>8} {:>8}\n", "level", "outcome",
               "states", "moves", "ms", "ms kept", "states/s", "B/state", "MiB");
    Totals t;
    solver::GameSolver kept(BenchDef());
    for (const auto& [name, level] : levels)
        Solve(name, level, t, kept);
    const auto rate = [&](double s) { return s > 0 ? t.states / s : 0; };
    fmt::print(
        "-- {}: {} states: {:.0f} new states/s on one core with a fresh solver per level "
        "({:.3f} s), {:.0f} with one solver kept ({:.3f} s)\n",
        what, t.states, rate(t.seconds), t.seconds, rate(t.keptSeconds), t.keptSeconds);
    fmt::print(
        "-- {}: {:.1f} bytes per stored state at worst (searches of 100000+ states); "
        "largest search {:.1f} MiB; slowest level {:.3f} s\n",
        what, t.worstBytesPerState, t.mostBytes / 1048576.0, t.slowestLevel);
    if (t.fullSearchSeconds >= 0) {
        fmt::print(
            "-- {}: full {}-state search (node limit reached) in {:.3f} s on a fresh "
            "solver, {:.3f} s on a kept one\n",
            what, solver::GameSolver::N_MAXNODES, t.fullSearchSeconds, t.fullSearchKeptSeconds);
    }
    fmt::print("\n");
}

Named Generated(int colours, int capacity, int empties, uint64_t seed, int levels, int from) {
    level::SplitMix64 rng{seed};
    Named out;
    for (int i = 0; i < levels; ++i) {
        StructLevel l = level::ShuffledLevel(rng, colours, capacity, empties);
        if (i + 1 >= from)
            out.emplace_back(fmt::format("gen_{}", i + 1), std::move(l));
    }
    return out;
}

// The `hardest` levels of a folder by their recorded nodesGenerated (all when 0).
Named Folder(const std::string& folder, size_t hardest) {
    Named files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".json")
            continue;
        auto l = level::ReadLevelFile(e.path());
        if (l)
            files.emplace_back(e.path().filename().string(), std::move(*l));
    }
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.second.nodesGenerated > b.second.nodesGenerated ||
               (a.second.nodesGenerated == b.second.nodesGenerated && a.first < b.first);
    });
    if (hardest > 0 && files.size() > hardest)
        files.resize(hardest);
    return files;
}

// The levels as one batch on 1, 2 and 4 threads (one solver per worker).
void Batch(const std::string& what, const Named& levels) {
    for (int threads : {1, 2, 4}) {
        std::vector<solver::BatchLevel> batch;
        for (const auto& [name, level] : levels)
            batch.push_back({name, level});
        solver::BatchDef def;
        def.threads = threads;
        def.solver = BenchDef();
        const auto started = std::chrono::steady_clock::now();
        const auto results = solver::SolveBatch(batch, def);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        int64_t states = 0;
        for (const auto& r : results)
            states += r.nodesGenerated;
        fmt::print("-- batch of {} ({} levels) on {} threads: {:.3f} s, {:.0f} new states/s\n",
                   what, levels.size(), solver::BatchThreads(threads, levels.size()), s,
                   s > 0 ? states / s : 0);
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
        const auto number = [&] {
            custom = true;
            return std::atoi(argv[++i]);
        };
        if (a == "--levels" && i + 1 < argc) {
            levels = number();
        } else if (a == "--seed" && i + 1 < argc) {
            custom = true;
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--from" && i + 1 < argc) {
            from = number();
        } else if (a == "--colours" && i + 1 < argc) {
            colours = number();
        } else if (a == "--capacity" && i + 1 < argc) {
            capacity = number();
        } else if (a == "--empties" && i + 1 < argc) {
            empties = number();
        } else if (a == "--hardest" && i + 1 < argc) {
            hardest = static_cast<size_t>(std::atoi(argv[++i]));
        } else {
            folder = a;
        }
    }

    if (custom) {
        Run(fmt::format("custom: {} tubes, {} colours, capacity {}, seed {}", colours + empties,
                        colours, capacity, seed),
            Generated(colours, capacity, empties, seed, levels, from));
    } else if (folder.empty()) {
        // Typical 14-tube levels (12 colours, 2 empty tubes): searches of
        // 5,000 to 130,000 states.
        Run("12 colours", Generated(12, 4, 2, seed, levels, from));
        // 14 tubes with 3 empty ones: searches of up to 2,000,000 states;
        // level 17 of seed 5 reaches the node limit (a full search).
        Run("11 colours", Generated(11, 4, 3, 5, 20, 1));
        const Named larger = bench::ShapedLevels(bench::kLargerShapes, bench::kLargerSeed);
        Run("larger set", larger);
        const std::string shipped = std::string(WATERSORT_ASSETS_DIR) + "/level";
        Named hard;
        if (std::filesystem::exists(shipped + "/Lv_1.json")) {
            hard = Folder(shipped, hardest > 0 ? hardest : 10);
            Run("shipped, hardest ten", hard);
        }
        Batch("the larger set", larger);
        if (!hard.empty())
            Batch("the ten hardest shipped", hard);
    }
    if (!folder.empty()) {
        const Named files = Folder(folder, hardest);
        if (files.empty()) {
            fmt::print(stderr, "no level files in {}\n", folder);
            return 2;
        }
        Run(fmt::format("{} ({} files{})", folder, files.size(), hardest > 0 ? ", hardest" : ""),
            files);
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    fmt::print("peak memory of the process: {:.1f} MiB\n", use.ru_maxrss / 1024.0);
    return 0;
}
