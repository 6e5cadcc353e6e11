// The exact solver against the literal design of its search (the reference
// in tests/solver: plain vial lists, an ordered set of whole positions, full
// copies), each from a fresh start on every level of the larger generated
// set: time, answers equal, and the speed-up.
//
//   bench_solver_reference [--limit N]   (N: node limit of both, default 2,000,000)
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "reference_search.h"
#include "solver/game_solver.h"
#include "solver_levels.h"

int main(int argc, char** argv) {
    int limit = solver::GameSolver::N_MAXNODES;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--limit")
            limit = std::atoi(argv[++i]);
    }
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a) {
        return std::chrono::duration<double>(Clock::now() - a).count();
    };
    fmt::print("{:<14} {:>9} {:>10} {:>12} {:>9} {:>6}\n", "level", "states", "solver ms",
               "literal ms", "speed-up", "same");
    double ours = 0;
    double literal = 0;
    int mismatches = 0;
    for (auto& [name, level] : bench::ShapedLevels(bench::kLargerShapes, bench::kLargerSeed)) {
        solver::GameSolverDef def;
        def.writeLog = false;
        def.seed = 1;
        def.maxNodes = limit;
        auto t = Clock::now();
        solver::SolveResult r;
        {
            solver::GameSolver s(def);  // made and freed inside the timing
            r = s.Init(level, true, name);
        }
        const double a = seconds(t);
        t = Clock::now();
        const auto ref = solver_test::ReferenceSolve(level, limit);  // level renumbered by Init
        const double b = seconds(t);
        const bool same =
            r.nodesGenerated == ref.nodes &&
            (r.outcome == solver::SolveOutcome::Solved ? r.step == ref.text
                                                       : r.messages.back() == ref.text);
        mismatches += same ? 0 : 1;
        ours += a;
        literal += b;
        fmt::print("{:<14} {:>9} {:>10.1f} {:>12.1f} {:>8.1f}x {:>6}\n", name, r.nodesGenerated,
                   a * 1000, b * 1000, a > 0 ? b / a : 0, same ? "yes" : "NO");
    }
    fmt::print(
        "-- larger set: solver {:.3f} s, literal design {:.3f} s: {:.1f}x faster, {} "
        "answers differ\n",
        ours, literal, ours > 0 ? literal / ours : 0, mismatches);
    return mismatches == 0 ? 0 : 1;
}
