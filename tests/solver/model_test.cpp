/*
 * Checks how the solver turns a level into its model, sorts and hashes states, and reports moves
 * or a refusal. Init() is the way in: it validates the level, renumbers the caller's colours, sets
 * the dimensions and searches. The tests then read the solver's public fields, which hold the
 * values of the latest run. Replaying the answer under the game's own pour rule ties the solver to
 * the board the player sees.
 */
#include <gtest/gtest.h>

#include "level/pour_rule.h"
#include "random_levels.h"
#include "solver/game_solver.h"
#include "solver/model_check.h"

using solver::GameSolver;
using solver::SolveOutcome;
using solver::TNode;
using solver::TVial;

namespace {

using solver_test::Level;

solver::GameSolverDef QuietModel() {
    solver::GameSolverDef def;
    def.writeLog = false;
    return def;
}

}  // namespace

TEST(GameSolverModel, BuildsOneVialPerTubeTopSlotFirst) {
    GameSolver s(QuietModel());
    StructLevel l = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    (void)s.Init(l);
    EXPECT_EQ(s.NCOLORS, 2);
    EXPECT_EQ(s.NEMPTYVIALS, 2);
    EXPECT_EQ(s.NVIALS, 4);
    EXPECT_EQ(s.NVOLUME, 4);
    // A level lists a tube from the bottom up and a vial from the top down, so {1, 1, 2, 2}
    // becomes {2, 2, 1, 1}.
    EXPECT_EQ(s.globVialdef, (std::vector<std::vector<int32_t>>{
                                 {2, 2, 1, 1}, {1, 1, 2, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(s.hsh.size(), 3u * 4u);

    // Sorting: the two empty vials (pos 2 and 3), then pos 1, then pos 0.
    TNode node(s.globVialdef);
    // Both bounds are inclusive, hence NVIALS - 1.
    s.SortNode(node, 0, s.NVIALS - 1);
    std::vector<int> pos;
    for (const TVial& v : node.Vials)
        pos.push_back(v.pos);
    // Each vial keeps the position of its tube through the sorting; without it a move found on a
    // sorted state could not name the level's tubes. Empty slots are 0 and sort first, then {1, 1,
    // 2, 2} comes before {2, 2, 1, 1}.
    EXPECT_EQ(pos, (std::vector<int>{2, 3, 1, 0}));
    EXPECT_EQ(node.Vials[2].colors, (std::vector<int32_t>{1, 1, 2, 2}));
}

TEST(GameSolverModel, RenumbersTheCallersLevelInOrderOfFirstAppearance) {
    GameSolver s(QuietModel());
    StructLevel l = Level({{7, 3, 7, 3}, {3, 7, 3, 7}, {0, 0, 0, 0}});
    (void)s.Init(l);
    // 7 is met first and becomes 1, 3 becomes 2, and 0 stays the empty slot. The change is made in
    // the level passed in, so a caller that needs its own colour numbers must keep a copy.
    EXPECT_EQ(l.data[0].stick, (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(l.data[1].stick, (std::vector<int32_t>{2, 1, 2, 1}));
    EXPECT_EQ(l.data[2].stick, (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(GameSolverModel, VialMeasures) {
    // A block is a run of equal colours and empty slots do not count. {0, 1, 2, 1} has three
    // blocks because the two layers of colour 1 do not touch.
    EXPECT_EQ(TVial({0, 0, 0, 0}, 0).VialBlocks(), 0);
    EXPECT_EQ(TVial({0, 0, 3, 3}, 0).VialBlocks(), 1);
    EXPECT_EQ(TVial({0, 1, 2, 1}, 0).VialBlocks(), 3);
    EXPECT_EQ(TVial({4, 3, 2, 1}, 0).VialBlocks(), 4);
    const auto t = TVial({0, 0, 3, 3}, 0).GetTopInfo();
    EXPECT_EQ(std::tie(t.empty, t.topcol, t.topvol), std::make_tuple(2, 3, 2));
    const auto e = TVial({0, 0, 0, 0}, 0).GetTopInfo();
    EXPECT_EQ(std::tie(e.empty, e.topcol, e.topvol), std::make_tuple(4, 0, 0));
    // One empty slot, then colour 2 on top with a volume of 2; the count ends at the 1 below. A
    // vial without liquid reports colour 0 and volume 0.
    const auto m = TVial({0, 2, 2, 1}, 0).GetTopInfo();
    EXPECT_EQ(std::tie(m.empty, m.topcol, m.topvol), std::make_tuple(1, 2, 2));
}

TEST(GameSolverModel, SwappedTubesAreOneState) {
    GameSolver s(QuietModel());
    StructLevel fix = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    (void)s.Init(fix);  // any model of 4 slots and 2 colours
    TNode a({{2, 2, 1, 1}, {1, 1, 2, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // The same four vials as the first node in another order, so their positions differ. Equality
    // and hash must ignore the positions, but only after both nodes have been sorted.
    TNode b({{0, 0, 0, 0}, {2, 2, 1, 1}, {0, 0, 0, 0}, {1, 1, 2, 2}});
    s.SortNode(a, 0, 3);
    s.SortNode(b, 0, 3);
    EXPECT_TRUE(a.EqualQ(b));
    EXPECT_EQ(s.GetHash(a), s.GetHash(b));
    TNode c({{2, 2, 1, 1}, {1, 2, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    s.SortNode(c, 0, 3);
    // Only equality is checked here, since different states may share a hash.
    EXPECT_FALSE(a.EqualQ(c));
}

TEST(GameSolverModel, RefusesLevelsThatBreakTheModelWithOneMessage) {
    struct Case {
        StructLevel level;
        std::string reason;
    };
    StructLevel many;
    // One tube more than the 256 the solver supports.
    for (int i = 0; i < 257; ++i)
        many.data.push_back({{0, 0}});
    // Tubes and slots are counted from 1 in the reasons, and slots from the bottom: the gap in {1,
    // 0, 1} is slot 2. The uneven sizes are tried with the shorter tube second and first.
    const Case cases[] = {
        {Level({}), "it has no tubes"},
        {Level({{1, 1, 1, 1}, {0, 0, 0}}), "tube 2 has 3 slots, tube 1 has 4"},
        {Level({{1, 1, 2}, {2, 2, 1, 1}}), "tube 2 has 4 slots, tube 1 has 3"},
        {Level({{1, 1, 2, 2}, {2, 2, 1, 0}, {0, 0, 0, 0}}),
         "colour 1 has 3 layers, the capacity is 4"},
        {Level({{1, 0, 1}, {1, 0, 0}}), "tube 1 has an empty slot below a layer (slot 2)"},
        {Level({{}, {}}), "tube 1 has no slots"},
        {many, "it has 257 tubes, at most 256 are supported"},
        {Level({{0, 0}, {0, 0}}), "it holds no liquid"},
    };
    GameSolver s(QuietModel());
    // A solved level first leaves a move list and counts in the solver, so the zeros and the empty
    // step below show that a refusal clears them.
    StructLevel ok = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    ASSERT_EQ(s.Init(ok).outcome, SolveOutcome::Solved);
    for (const Case& c : cases) {
        StructLevel level = c.level;
        const auto r = s.Init(level, true, "Lv_9.json");
        EXPECT_EQ(r.outcome, SolveOutcome::Refused);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.messages,
                  (std::vector<std::string>{"Level \"Lv_9.json\" refused: " + c.reason}));
        EXPECT_EQ(s.nodesGenerated, 0);
        EXPECT_EQ(s.optimalMoves, 0);
        EXPECT_EQ(s.step, "");
        EXPECT_EQ(level.data.size(), c.level.data.size());
        if (!level.data.empty()) {
            EXPECT_EQ(level.data[0].stick, c.level.data[0].stick);  // left untouched
        }
    }
    StructLevel unnamed = Level({});
    unnamed.no = 12;
    // Without a name the message falls back to the level's number.
    EXPECT_EQ(s.Init(unnamed).messages.front(), "Level no 12 refused: it has no tubes");
}

TEST(GameSolverModel, TwoRunsOfDifferentSizesUseTheirOwnDimensions) {
    GameSolver s(QuietModel());
    StructLevel big = Level({{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(s.Init(big).outcome, SolveOutcome::Solved);
    EXPECT_EQ(s.column, 5);
    EXPECT_EQ(s.NVOLUME, 3);
    StructLevel small = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    const auto r = s.Init(small);
    EXPECT_EQ(s.column, 4);
    EXPECT_EQ(s.NVOLUME, 4);
    EXPECT_EQ(r.nodesGenerated, 7);
    // Tubes count from 1. 2->3 moves the two 1s on top of tube 2 into the empty tube, 1->2 puts
    // the 2s of tube 1 onto the 2s left there, and 1->3 joins the remaining 1s.
    EXPECT_EQ(r.step, "  \n2->3  1->2  1->3  ");
}

TEST(GameSolverModel, EmptyTubesFirstAndSpreadColoursKeepTubeNumbers) {
    // The empty tube comes first and two colours share three tubes: the answer
    // still names the level's own tubes.
    GameSolver s(QuietModel());
    StructLevel l = Level({{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {1, 2, 1, 2}});
    const auto r = s.Init(l);
    ASSERT_EQ(r.outcome, SolveOutcome::Solved);
    EXPECT_EQ(s.NVIALS, 4);
    auto moves = level::ParseMoves(r.step);
    ASSERT_TRUE(moves.ok());
    // Taken after Init(), so the board has the renumbered colours; here 1 and 2 already appear in
    // that order and stay as they are. Each move must be legal on the board left by the one before
    // it.
    auto board = level::TubesOf(l);
    for (const auto& m : *moves)
        ASSERT_TRUE(level::ApplyMove(board, 4, m).ok());
    EXPECT_TRUE(level::IsWonBoard(board, 4));
}

// A kept start (changeGlobal false) that does not fit the new level is
// refused before the caller's record, the model or `column` change, and a
// kept start with fewer blocks than the level's colours no longer reaches
// the search (it made the pass count negative).
TEST(GameSolverModel, KeptStartThatDoesNotFitIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        std::vector<std::vector<int32_t>> start;  // kept, after a first Init
        StructLevel level;
    };
    // The level has two colours and 4 slots per tube. The kept starts break this in turn: 2 slots
    // per tube, a single block for two colours, and a colour 3.
    const std::vector<Case> cases = {
        {"other size", {{1, 1}, {0, 0}}, Level({{7, 7, 9, 9}, {9, 9, 7, 7}, {0, 0, 0, 0}})},
        {"fewer blocks than colours",
         {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         Level({{7, 7, 9, 9}, {9, 9, 7, 7}, {0, 0, 0, 0}})},
        {"colour beyond the level's",
         {{3, 3, 3, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}},
         Level({{7, 7, 9, 9}, {9, 9, 7, 7}, {0, 0, 0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSolver s(QuietModel());
        StructLevel first = Level({{1, 1, 1, 1}, {2, 2, 2, 2}, {0, 0, 0, 0}});
        (void)s.Init(first);
        // Replaces the start kept by the first Init(); passing false below tells the solver to
        // search from it instead of building one from the new level.
        s.globVialdef = c.start;
        // Taken before the refused call, to show that the model of the first level is still in
        // place after it.
        const int32_t colours = s.NCOLORS, vials = s.NVIALS;
        StructLevel level = c.level;
        const solver::SolveResult r = s.Init(level, false);
        EXPECT_EQ(r.outcome, SolveOutcome::Refused);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_EQ(level.data[0].stick, c.level.data[0].stick);  // not renumbered
        EXPECT_EQ(s.column, 0);
        EXPECT_EQ(s.NCOLORS, colours);
        EXPECT_EQ(s.NVIALS, vials);
        EXPECT_EQ(s.globVialdef, c.start);
    }
    // A kept start that fits is searched from.
    GameSolver s(QuietModel());
    StructLevel first = Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}});
    (void)s.Init(first);
    // With 7 as 1 and 9 as 2 this is the first level again, so the start kept from it matches in
    // size and colours.
    StructLevel level = Level({{7, 7, 9, 9}, {9, 9, 7, 7}, {0, 0, 0, 0}});
    EXPECT_EQ(s.Init(level, false).outcome, SolveOutcome::Solved);
    EXPECT_EQ(s.column, 3);
}
