// Figures of shipped levels as the solver reported them when the pack was
// last re-verified: any change to the search must keep them (move counts,
// states stored, the answer text), with and without the walk-back that
// `solve-list` leaves out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "level/struct_level.h"
#include "solver/game_solver.h"

namespace {

struct Shipped {
    int no;
    int tubes;
    int32_t moves;
    int32_t nodes;
    const char* step;  // null: not pinned
};

const Shipped kShipped[] = {
    {10, 6, 11, 80, "  \n4->5  2->5  3->2  3->5  4->3  4->5  2->4  1->2  1->3  2->1  \n2->4  "},
    {57, 12, 31, 7088,
     "  \n7->12  8->12  3->7  1->3  2->1  2->12  10->2  1->11  4->1  10->4  \n3->10  9->3  9->1  "
     "6->9  6->11  5->9  5->2  5->11  5->3  4->6  \n7->4  7->8  1->7  3->1  10->3  6->10  2->6  "
     "9->2  8->9  4->8  \n4->12  "},
    {400, 12, 29, 27547,
     "  \n6->12  4->6  7->4  8->11  6->11  6->12  4->6  8->4  5->8  2->5  \n2->8  2->12  1->2  "
     "10->2  3->10  3->7  3->12  7->3  9->10  9->11  \n9->6  7->9  5->7  5->9  1->5  1->7  4->5  "
     "10->4  10->3  "},
    {100, 14, 37, 30363, nullptr},
    {777, 14, 39, 10912, nullptr},
    {1234, 14, 39, 31902, nullptr},
    {1500, 15, 36, 203881, nullptr},
    {1772, 15, 34, 411000, nullptr},  // the largest search of the pack
};

StructLevel Read(int no) {
    const auto file = std::filesystem::path(WATERSORT_ASSETS_DIR) / "level" /
                      ("Lv_" + std::to_string(no) + ".json");
    auto level = level::ReadLevelFile(file);
    EXPECT_TRUE(level) << file;
    return level ? std::move(*level) : StructLevel{};
}

}  // namespace

TEST(ShippedLevels, KeepTheirMoveCountsStatesAndAnswers) {
    solver::GameSolverDef full;
    full.writeLog = false;
    solver::GameSolverDef countsOnly = full;
    countsOnly.walkBack = false;
    // One solver each for the whole list, as a batch worker keeps its own.
    solver::GameSolver walking(full);
    solver::GameSolver counting(countsOnly);
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE("Lv_" + std::to_string(s.no));
        StructLevel level = Read(s.no);
        ASSERT_EQ(static_cast<int>(level.data.size()), s.tubes);
        StructLevel copy = level;
        const solver::SolveResult a = walking.Init(level);
        EXPECT_EQ(a.outcome, solver::SolveOutcome::Solved);
        EXPECT_EQ(a.optimalMoves, s.moves);
        EXPECT_EQ(a.nodesGenerated, s.nodes);
        if (s.step != nullptr) {
            EXPECT_EQ(a.step, s.step);
        }
        const solver::SolveResult b = counting.Init(copy);
        EXPECT_EQ(b.outcome, solver::SolveOutcome::Solved);
        EXPECT_EQ(b.optimalMoves, s.moves);
        EXPECT_EQ(b.nodesGenerated, s.nodes);
    }
}
