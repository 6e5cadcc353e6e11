// How long a full verification of the shipped level pack with the exact
// solver takes: every level solved again, on every core and on one.
//
//   bench_tools_verify [FOLDER] [--threads N]
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "level/struct_level.h"
#include "solver/batch_solve.h"

int main(int argc, char** argv) {
    std::string folder = std::string(WATERSORT_ASSETS_DIR) + "/level";
    int threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else {
            folder = a;
        }
    }
    std::vector<solver::BatchLevel> levels;
    std::vector<StructLevel> expected;
    for (int i = 1;; ++i) {
        const auto file = std::filesystem::path(folder) / fmt::format("Lv_{}.json", i);
        if (!std::filesystem::exists(file))
            break;
        auto l = level::ReadLevelFile(file);
        if (!l) {
            fmt::print(stderr, "{}\n", l.error());
            return 2;
        }
        expected.push_back(*l);
        levels.push_back({file.filename().string(), std::move(*l)});
    }
    if (levels.empty()) {
        fmt::print(stderr, "no level files Lv_1.json ... in {}\n", folder);
        return 2;
    }
    solver::BatchDef def;
    def.threads = threads;
    def.solver.writeLog = false;
    const auto started = std::chrono::steady_clock::now();
    const auto results = solver::SolveBatch(levels, def);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int mismatches = 0;
    int64_t states = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        states += results[i].nodesGenerated;
        if (results[i].outcome != solver::SolveOutcome::Solved ||
            results[i].optimalMoves != expected[i].optimalMoves ||
            results[i].step != expected[i].step.value_or("")) {
            ++mismatches;
        }
    }
    fmt::print(
        "verified {} levels of {} with the solver on {} threads in {:.2f} s ({} states, {} "
        "mismatches)\n",
        levels.size(), folder, solver::BatchThreads(threads, levels.size()), seconds, states,
        mismatches);
    return mismatches == 0 ? 0 : 1;
}
