/*
 * Checks GameSolver on small levels in two ways: hand-made boards with exact figures, messages and
 * answer text, and seeded random boards compared with ReferenceSolve. In the comparisons Init has
 * to run first, because it renumbers the colours in the level and ReferenceSolve expects them as 1
 * to n. Some solved answers are also parsed and poured move by move until the board is won. Within
 * each test one solver serves all the levels, so state left over from an earlier run would show.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "level/pour_rule.h"
#include "random_levels.h"
#include "reference_search.h"
#include "solver/game_solver.h"

using solver::GameSolver;
using solver::SolveOutcome;

namespace {

using solver_test::Level;

solver::GameSolverDef Quiet(int32_t maxNodes = GameSolver::N_MAXNODES) {
    solver::GameSolverDef def;
    def.writeLog = false;
    def.maxNodes = maxNodes;
    return def;
}

std::vector<std::string> ErrorLines(const std::vector<base::LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        if (l.level == base::LogLevel::Error)
            out.push_back(l.text);
    }
    return out;
}

// Counts a block at its uppermost layer, where the next slot differs or the tube ends; empty slots
// are skipped. {1,1,2,0} gives 2: one at the second 1 and one at the 2.
int Blocks(const std::vector<level::Tube>& tubes) {
    int b = 0;
    for (const auto& t : tubes) {
        for (size_t j = 0; j < t.size(); ++j) {
            if (t[j] != 0 && (j + 1 == t.size() || t[j + 1] != t[j]))
                ++b;
        }
    }
    return b;
}

}  // namespace

TEST(GameSolver, SolvesTheTwoColourExamplesWithTheExactLogLines) {
    // Built without Quiet, since the lines it logs are compared below.
    GameSolver s;
    StructLevel a = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    base::log::StartCapture();
    auto r = s.Init(a);
    // The solver's figures and answer are expected at Error level; lines of other levels are
    // filtered out and may change freely.
    EXPECT_EQ(ErrorLines(base::log::StopCapture()),
              (std::vector<std::string>{"7 nodes generated", "Optimal solution in 3 moves",
                                        "  \n2->3  1->2  1->3  "}));
    EXPECT_EQ(r.outcome, SolveOutcome::Solved);
    EXPECT_EQ(s.nodesGenerated, 7);
    EXPECT_EQ(s.optimalMoves, 3);
    EXPECT_EQ(s.step, "  \n2->3  1->2  1->3  ");
    EXPECT_EQ(s.column, 4);

    StructLevel b = Level({{1, 2, 1, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // Taken before Init can renumber the level; the moves name tubes, not colours, so they replay
    // on this copy just as well.
    const auto tubes = level::TubesOf(b);
    r = s.Init(b);
    EXPECT_EQ(r.nodesGenerated, 31);
    // The start has 8 blocks and 2 colours. A pour removes at most one block, so 6 merging pours
    // are needed, and the answer has one more that merges nothing.
    EXPECT_EQ(r.optimalMoves, 7);
    auto moves = level::ParseMoves(r.step);
    ASSERT_TRUE(moves.ok());
    auto board = tubes;
    for (const auto& m : *moves)
        ASSERT_TRUE(level::ApplyMove(board, 4, m).ok());
    EXPECT_TRUE(level::IsWonBoard(board, 4));
}

TEST(GameSolver, ReportsEachOutcomeWithThatRunsFiguresOnly) {
    GameSolver s(Quiet());
    StructLevel solvable = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    ASSERT_EQ(s.Init(solvable).outcome, SolveOutcome::Solved);

    // Already solved: one node, no moves, and nothing left of the run before.
    StructLevel solved = Level({{3, 3, 3}, {5, 5, 5}, {0, 0, 0}});
    auto r = s.Init(solved);
    EXPECT_EQ(r.outcome, SolveOutcome::AlreadySolved);
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{"1 nodes generated", "Puzzle already solved!"}));
    EXPECT_EQ(s.nodesGenerated, 1);
    // The run before left 3 moves and an answer text in the same solver, so these would catch a
    // missing reset.
    EXPECT_EQ(s.optimalMoves, 0);
    EXPECT_EQ(s.step, "");

    // No empty tube and no legal move: nothing to expand.
    StructLevel stuck = Level({{1, 2}, {2, 1}});
    // Both tubes are full and their tops differ, so the start is the only node counted.
    r = s.Init(stuck);
    EXPECT_EQ(r.outcome, SolveOutcome::NoSolution);
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{"1 nodes generated",
                                        "No solution. Undo moves or create a new puzzle."}));
    EXPECT_EQ(s.optimalMoves, 0);
    EXPECT_EQ(s.step, "");
}

// Follows the stop flag through an aborted run: it stays set for direct SolveMulti calls on the
// loaded model, and Init for the next level clears it.
TEST(GameSolver, NodeLimitAbortsOnlyThatRun) {
    GameSolver s(Quiet(20));
    StructLevel hard = solver_test::RandomLevel(7, 4, 4, 2);
    auto r = s.Init(hard);
    EXPECT_EQ(r.outcome, SolveOutcome::Aborted);
    EXPECT_EQ(r.messages,
              (std::vector<std::string>{"Node limit 20 exceeded!", "Computation aborted!"}));
    EXPECT_TRUE(s.stop);
    EXPECT_EQ(s.optimalMoves, 0);
    EXPECT_EQ(s.step, "");
    // While the flag is up, a search on the same model answers at once; a
    // solved start still counts its one node first.
    s.SolveMulti(s.globVialdef);
    EXPECT_EQ(s.lastResult().messages, (std::vector<std::string>{"Computation aborted!"}));
    // Same size as the level just loaded: six vials of four layers. Being solved does not change
    // the outcome while the flag is up, only the extra line for the start node.
    s.SolveMulti(
        {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(s.lastResult().messages,
              (std::vector<std::string>{"1 nodes generated", "Computation aborted!"}));
    // The next level of a batch is searched normally.
    StructLevel easy = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    r = s.Init(easy);
    EXPECT_FALSE(s.stop);
    EXPECT_EQ(r.outcome, SolveOutcome::Solved);
    // The same count as this level gives in a fresh solver, so the abort left nothing behind that
    // affects the search.
    EXPECT_EQ(r.nodesGenerated, 7);
}

TEST(GameSolver, BreaksTheLineAfterEveryTenthMove) {
    // Search random levels until one needs more than ten moves.
    GameSolver s(Quiet());
    // Checks only the first level that qualifies, then returns; running out of seeds is a failure,
    // so the test cannot pass without having looked at a line break.
    for (uint32_t seed = 1; seed < 200; ++seed) {
        StructLevel l = solver_test::RandomLevel(seed, 4, 4, 2);
        auto r = s.Init(l);
        if (r.outcome != SolveOutcome::Solved || r.optimalMoves <= 10)
            continue;
        // The answer opens with two spaces and a line break; cutting these three characters leaves
        // body starting at the first move.
        ASSERT_EQ(r.step.substr(0, 3), "  \n");
        const std::string body = r.step.substr(3);
        size_t moveCount = 0;
        size_t at = 0;
        while (at < body.size()) {
            // Every move is followed by two spaces, which serve as its end mark, so at lands just
            // behind them.
            const size_t end = body.find("  ", at);
            ASSERT_NE(end, std::string::npos);
            ++moveCount;
            at = end + 2;
            // With 12 moves, a break must follow move 10 and must not follow moves 1 to 9 or 11.
            // The break is stepped over so that the next find starts on a move.
            if (moveCount % 10 == 0 && moveCount < static_cast<size_t>(r.optimalMoves)) {
                ASSERT_EQ(body[at], '\n') << r.step;
                ++at;
            } else if (at < body.size()) {
                ASSERT_NE(body[at], '\n') << r.step;
            }
        }
        EXPECT_EQ(moveCount, static_cast<size_t>(r.optimalMoves));
        return;
    }
    FAIL() << "no level with more than ten moves found";
}

TEST(GameSolver, AgreesWithTheLiteralSearchAndReplaysToAWin) {
    struct Shape {
        int colours, capacity, empties, levels;
    };
    // Vials of 1, 2, 4 and 8 bytes, more than 16 tubes (the wide record) and more
    // than 31 colours; vial numbers of one byte, of 9 bits (a plane of high
    // bits) and of more, positions of more than 32 vials; 9 to 16 one-byte
    // vials (whole 16-byte records, 16 filling every lane).
    const Shape shapes[] = {{2, 4, 2, 20}, {3, 3, 1, 20}, {3, 4, 2, 20}, {4, 4, 2, 15},
                            {5, 3, 2, 10}, {4, 2, 1, 15}, {6, 4, 2, 4},  {17, 2, 1, 3},
                            {3, 12, 2, 3}, {3, 14, 1, 3}, {3, 20, 1, 3}, {2, 30, 1, 3},
                            {33, 2, 1, 2}, {7, 3, 2, 2},  {14, 2, 2, 1}};
    GameSolver s(Quiet());
    uint32_t seed = 100;
    int solvedCount = 0;
    for (const Shape& shape : shapes) {
        for (int k = 0; k < shape.levels; ++k, ++seed) {
            StructLevel l =
                solver_test::RandomLevel(seed, shape.colours, shape.capacity, shape.empties);
            const auto r = s.Init(l);  // renumbers l in place
            // Must come after Init: it relies on the renumbered colours that Init leaves in l.
            const auto ref = solver_test::ReferenceSolve(l);
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            EXPECT_EQ(r.nodesGenerated, ref.nodes);
            if (r.outcome == SolveOutcome::Solved) {
                EXPECT_EQ(r.step, ref.text);
                EXPECT_EQ(r.optimalMoves, ref.moves);
            } else {
                // A failed run ends with its failure message, and the reference uses the same
                // wording.
                EXPECT_EQ(r.messages.back(), ref.text);
            }
            if (r.outcome != SolveOutcome::Solved)
                continue;
            ++solvedCount;
            auto board = level::TubesOf(l);
            // The merging pours needed: blocks at the start less one final block per colour.
            // RandomLevel uses every colour, so shape.colours is the true count.
            const int n = Blocks(board) - shape.colours;
            auto moves = level::ParseMoves(r.step);
            ASSERT_TRUE(moves.ok());
            ASSERT_EQ(static_cast<int>(moves->size()), r.optimalMoves);
            int merging = 0;
            for (const auto& m : *moves) {
                const auto& from = board[m.from - 1];
                // A one-colour tube is never poured into an empty one.
                EXPECT_FALSE(level::IsEmptyTube(board[m.to - 1]) &&
                             level::TopRunLength(from) ==
                                 level::CapacityOf(l) - level::FreeRoom(from));
                // The count drops by one when a whole run joins its own colour and stays the same
                // for a split run or a pour into an empty tube.
                const int before = Blocks(board);
                ASSERT_TRUE(level::ApplyMove(board, shape.capacity, m).ok());
                merging += before - Blocks(board);
            }
            EXPECT_TRUE(level::IsWonBoard(board, shape.capacity));
            // The drops add up to the starting blocks less the final ones, so this holds when each
            // colour has ended as a single block.
            EXPECT_EQ(merging, n);
        }
    }
    // Levels without a solution skip the replay above, so this floor makes sure that enough of the
    // 124 levels went through it.
    EXPECT_GT(solvedCount, 50);
}

TEST(GameSolver, AgreesWithTheLiteralSearchOnSpreadColoursAndPartFilledTubes) {
    // Start vials that are neither full nor empty give the vial dictionary
    // contents of their own; the answers must still be the literal search's.
    struct Shape {
        int colours, capacity, tubes, levels;
    };
    // Vial numbers of one byte, of 9 bits (a plane) and of 10 bits.
    const Shape shapes[] = {{3, 3, 5, 15}, {3, 4, 5, 15}, {4, 4, 6, 10},
                            {3, 9, 5, 4},  {3, 12, 4, 3}, {2, 16, 4, 3}};
    GameSolver s(Quiet());
    uint32_t seed = 500;
    int solvedCount = 0;
    for (const Shape& shape : shapes) {
        for (int k = 0; k < shape.levels; ++k, ++seed) {
            // Here tubes is the total number, with no tube set aside as empty: 3 colours of 3
            // layers in 5 tubes put 9 layers into 15 slots.
            StructLevel l =
                solver_test::SpreadLevel(seed, shape.colours, shape.capacity, shape.tubes);
            const auto r = s.Init(l);
            const auto ref = solver_test::ReferenceSolve(l);
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            EXPECT_EQ(r.nodesGenerated, ref.nodes);
            // On success the last message is the answer text itself; otherwise it is the failure
            // message.
            EXPECT_EQ(r.messages.back(), r.outcome == SolveOutcome::Solved ? r.step : ref.text);
            if (r.outcome == SolveOutcome::Solved) {
                EXPECT_EQ(r.step, ref.text);
                ++solvedCount;
            }
        }
    }
    // At least 21 of the 50 levels must be solved, so that answer texts are compared and not just
    // failures.
    EXPECT_GT(solvedCount, 20);
}

TEST(GameSolver, AgreesWithTheLiteralSearchWithManySolvedTubes) {
    // A few mixed colours among many solved tubes: large vial dictionaries
    // (more than 512 numbers in 32 vials; more than 256 in 35 vials) on
    // small searches.
    struct Shape {
        int mixed, capacity, solved, levels;
    };
    const Shape shapes[] = {{3, 12, 28, 2}, {2, 8, 32, 3}};
    GameSolver s(Quiet());
    uint32_t seed = 900;
    for (const Shape& shape : shapes) {
        for (int k = 0; k < shape.levels; ++k, ++seed) {
            StructLevel l = solver_test::RandomLevel(seed, shape.mixed, shape.capacity, 1);
            // Ids from 1000 up cannot meet the 10, 20, 30 of the mixed tubes. Each solved tube is
            // full and alone in its colour, so no useful pour touches it: it adds vials without
            // adding positions. The first shape makes 3 + 1 + 28 = 32 vials, the second 2 + 1 + 32
            // = 35.
            for (int c = 0; c < shape.solved; ++c) {
                l.data.push_back(
                    {std::vector<int32_t>(static_cast<size_t>(shape.capacity), 1000 + c)});
            }
            const auto r = s.Init(l);
            const auto ref = solver_test::ReferenceSolve(l);
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            EXPECT_EQ(r.nodesGenerated, ref.nodes);
            // Compares the final text whatever the outcome, as these levels need not have a
            // solution.
            EXPECT_EQ(r.outcome == SolveOutcome::Solved ? r.step : r.messages.back(), ref.text);
        }
    }
}
