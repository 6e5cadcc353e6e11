// The search in slices: the same states, figures, lines and answer as one
// Init, whatever the slice size, and no slice beyond its work plus one
// position.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "random_levels.h"
#include "solver/game_solver.h"

using solver::GameSolver;
using solver::SolveOutcome;

namespace {

solver::GameSolverDef QuietSliced(int32_t maxNodes = GameSolver::N_MAXNODES, bool walkBack = true) {
    solver::GameSolverDef def;
    def.writeLog = false;
    def.seed = 7;
    def.maxNodes = maxNodes;
    def.walkBack = walkBack;
    return def;
}

using solver_test::Level;

struct Case {
    const char* name;
    StructLevel level;
    int32_t maxNodes = GameSolver::N_MAXNODES;
};

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"solved start", Level({{1, 1, 1, 1}, {0, 0, 0, 0}})},
        {"no pour at all", Level({{1, 2, 1, 2}, {2, 1, 2, 1}})},
        {"two colours", Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}})},
        {"node limit", solver_test::RandomLevel(3, 9, 4, 2), 3000},
        {"spread, part-filled", solver_test::SpreadLevel(11, 7, 4, 9)},
        {"wide vials", solver_test::RandomLevel(5, 12, 4, 2)},
    };
    // One empty tube: some of these run out of positions.
    for (uint32_t seed = 1; seed <= 6; ++seed)
        cases.push_back({"one empty tube", solver_test::RandomLevel(seed, 6, 4, 1)});
    // More than 32 vials and more than 256 vial numbers: the other position forms.
    for (const auto& [capacity, solved] : {std::pair{12, 28}, std::pair{8, 32}}) {
        StructLevel l = solver_test::RandomLevel(900, 3, capacity, 1);
        for (int c = 0; c < solved; ++c)
            l.data.push_back({std::vector<int32_t>(static_cast<size_t>(capacity), 1000 + c)});
        cases.push_back({"many solved tubes", l});
    }
    return cases;
}

}  // namespace

TEST(GameSolverSlices, GiveTheResultOfOneSearchAndStayWithinTheirWork) {
    std::set<SolveOutcome> seen;
    std::map<int32_t, std::unique_ptr<GameSolver>> kept;
    for (const Case& c : Cases()) {
        StructLevel whole = c.level;
        GameSolver one(QuietSliced(c.maxNodes));
        const solver::SolveResult expected = one.Init(whole);
        seen.insert(expected.outcome);
        for (int64_t work : {int64_t{1}, int64_t{37}, int64_t{5000}}) {
            SCOPED_TRACE(std::string(c.name) + ", slices of " + std::to_string(work));
            StructLevel sliced = c.level;
            // A fresh solver clears fresh memory; one kept across the cases,
            // the memory its last search wrote (one of them on small pages).
            solver::GameSolverDef def = QuietSliced(c.maxNodes);
            def.hugePages = work != 37;
            GameSolver fresh(def);
            auto& k = kept[c.maxNodes];
            if (!k)
                k = std::make_unique<GameSolver>(def);
            GameSolver& s = work == 5000 ? *k : fresh;
            ASSERT_TRUE(s.Begin(sliced));
            EXPECT_EQ(sliced.data.size(), whole.data.size());
            int slices = 0;
            for (GameSolver::Slice slice; !slice.done; ++slices) {
                ASSERT_TRUE(s.searching());
                slice = s.Continue(work);
                EXPECT_LT(slice.work, work + s.MostStepsPerPosition());
                ASSERT_LT(slices, 10000000) << "the search never ends";
            }
            EXPECT_FALSE(s.searching());
            const solver::SolveResult& r = s.lastResult();
            EXPECT_EQ(r.outcome, expected.outcome);
            EXPECT_EQ(r.nodesGenerated, expected.nodesGenerated);
            EXPECT_EQ(r.optimalMoves, expected.optimalMoves);
            EXPECT_EQ(r.step, expected.step);
            EXPECT_EQ(r.messages, expected.messages);
            if (work == 1 && expected.nodesGenerated > 100) {
                EXPECT_GT(slices, 100);
            }
        }
    }
    for (SolveOutcome o : {SolveOutcome::AlreadySolved, SolveOutcome::Solved,
                           SolveOutcome::NoSolution, SolveOutcome::Aborted})
        EXPECT_TRUE(seen.count(o)) << "the table lacks an outcome: " << solver::OutcomeName(o);
}

TEST(GameSolverSlices, WithoutTheWalkBackASolvedSearchCountsItsMoves) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        StructLevel a = solver_test::RandomLevel(seed, 7, 4, 2);
        StructLevel b = a;
        GameSolver full(QuietSliced());
        GameSolver counted(QuietSliced(GameSolver::N_MAXNODES, false));
        const solver::SolveResult expected = full.Init(a);
        const solver::SolveResult r = counted.Init(b);
        EXPECT_EQ(r.outcome, expected.outcome);
        EXPECT_EQ(r.nodesGenerated, expected.nodesGenerated);
        EXPECT_EQ(r.optimalMoves, expected.optimalMoves);
        EXPECT_TRUE(r.step.empty());
    }
}

TEST(GameSolverSlices, ARefusalStartsNothingAndInitGivesUpASearchUnderWay) {
    GameSolver s(QuietSliced());
    StructLevel bad = Level({{1, 1, 1}, {0, 0, 0, 0}});
    EXPECT_FALSE(s.Begin(bad));
    EXPECT_FALSE(s.searching());
    EXPECT_EQ(s.lastResult().outcome, SolveOutcome::Refused);
    EXPECT_TRUE(s.Continue(100).done);

    StructLevel big = solver_test::RandomLevel(2, 10, 4, 2);
    ASSERT_TRUE(s.Begin(big));
    EXPECT_FALSE(s.Continue(10).done);
    StructLevel small = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(s.Init(small).outcome, SolveOutcome::Solved);
    EXPECT_FALSE(s.searching());
    EXPECT_EQ(s.nodesGenerated, 7);
}
