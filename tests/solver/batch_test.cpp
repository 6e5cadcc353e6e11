/*
 * Solves a list of generated levels on three threads and compares each result with that of a
 * single solver run over the same levels in order. Results have to come back at the index of their
 * level, whichever thread finished first, and a refused level must not stop the others.
 */
#include <gtest/gtest.h>

#include "random_levels.h"
#include "solver/batch_solve.h"

TEST(SolveBatch, ThreadsGiveTheSameResultsAsOneSolverInOrder) {
    std::vector<solver::BatchLevel> levels;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        levels.push_back({"gen_" + std::to_string(seed), solver_test::RandomLevel(seed, 5, 4, 2)});
    }
    levels.push_back({"broken", {}});  // no tubes: refused, the batch goes on
    // Solving renumbers colours in place, so the single solver needs its own unsolved copy.
    auto copy = levels;

    solver::BatchDef def;
    def.threads = 3;
    def.solver.writeLog = false;
    std::vector<size_t> seen;
    const auto results =
        solver::SolveBatch(levels, def, [&](size_t index, const solver::SolveResult&, size_t done) {
            // Pushed without a lock, which relies on the callback running one call at a time. The
            // indexes may come in any order, but done must count 1, 2, 3.
            seen.push_back(index);
            EXPECT_EQ(done, seen.size());
        });
    ASSERT_EQ(results.size(), copy.size());
    EXPECT_EQ(seen.size(), copy.size());

    solver::GameSolver one(def.solver);
    for (size_t i = 0; i < copy.size(); ++i) {
        const auto expected = one.Init(copy[i].level, true, copy[i].name);
        EXPECT_EQ(results[i].outcome, expected.outcome) << i;
        EXPECT_EQ(results[i].nodesGenerated, expected.nodesGenerated) << i;
        EXPECT_EQ(results[i].step, expected.step) << i;
        EXPECT_EQ(results[i].messages, expected.messages) << i;
        EXPECT_EQ(levels[i].level.data.size(), copy[i].level.data.size());
        if (!levels[i].level.data.empty()) {
            EXPECT_EQ(levels[i].level.data[0].stick,
                      copy[i].level.data[0].stick);  // renumbered alike
        }
    }
    EXPECT_EQ(results.back().outcome, solver::SolveOutcome::Refused);
}
