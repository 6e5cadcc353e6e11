#include "tools/level_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "level/pour_rule.h"
#include "tools/pack_chart.h"

namespace {

tools::GenerateDef SmallPack(int threads) {
    tools::GenerateDef def;
    def.count = 40;
    def.seed = 11;
    def.threads = threads;
    def.candidates = 3;
    return def;
}

// Replays the stored solution with the game's pour rule.
void ExpectStepWins(const StructLevel& l) {
    ASSERT_TRUE(l.step.has_value());
    auto moves = level::ParseMoves(*l.step);
    ASSERT_TRUE(moves.ok());
    EXPECT_EQ(static_cast<int>(moves->size()), l.optimalMoves);
    auto board = level::TubesOf(l);
    for (const auto& m : *moves)
        ASSERT_TRUE(level::ApplyMove(board, 4, m).ok());
    EXPECT_TRUE(level::IsWonBoard(board, 4));
}

}  // namespace

TEST(LevelGenerator, SamePackForASeedWhateverTheThreads) {
    const auto one = tools::GeneratePack(SmallPack(1));
    const auto three = tools::GeneratePack(SmallPack(3));
    ASSERT_EQ(one.size(), 40u);
    ASSERT_EQ(three.size(), 40u);
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(level::WriteLevelText(one[i].level), level::WriteLevelText(three[i].level))
            << i + 1;
    }
    auto other = SmallPack(2);
    other.seed = 12;
    EXPECT_NE(level::WriteLevelText(tools::GeneratePack(other)[5].level),
              level::WriteLevelText(one[5].level));
}

TEST(LevelGenerator, EveryLevelKeepsThePackRulesAndItsStepWinsIt) {
    size_t done = 0;
    const auto pack = tools::GeneratePack(SmallPack(2), [&](size_t d, size_t total) {
        EXPECT_EQ(total, 40u);
        done = d;
    });
    EXPECT_EQ(done, 40u);
    for (size_t i = 0; i < pack.size(); ++i) {
        const StructLevel& l = pack[i].level;
        SCOPED_TRACE(::testing::Message() << "level " << i + 1);
        EXPECT_EQ(l.no, static_cast<int>(i) + 1);
        EXPECT_TRUE(tools::CheckPackLevel(l, 4).ok());
        EXPECT_EQ(tools::ShapeOf(l), tools::PlanLevel(static_cast<int>(i) + 1).shape);
        EXPECT_GT(l.optimalMoves, 0);
        EXPECT_GT(l.nodesGenerated, 1);
        ExpectStepWins(l);
    }
    EXPECT_NE(tools::PackChartSvg(pack).find("<polyline"), std::string::npos);
}

TEST(LevelGenerator, LessonsTeachOnePourThenChoosingTheTarget) {
    tools::GenerateDef def;
    solver::GameSolverDef sd;
    sd.writeLog = false;
    solver::GameSolver solver(sd);
    const auto first = tools::GenerateLevel(def, 1, solver);
    EXPECT_EQ(first.level.optimalMoves, 1);
    ExpectStepWins(first.level);

    // The second-level guide marks, for the lifted tube, every other tube
    // with room: a check when it takes the top colour, a cross when not.
    const auto second = tools::GenerateLevel(def, 2, solver);
    const StructLevel& l = second.level;
    ASSERT_TRUE(tools::CheckPackLevel(l, 4).ok());
    EXPECT_EQ(tools::ShapeOf(l), (tools::LevelShape{2, 0}));
    EXPECT_EQ(l.optimalMoves, 4);
    ExpectStepWins(l);
    const auto start = level::TubesOf(l);
    for (size_t s = 0; s < start.size(); ++s) {
        int checks = 0, crosses = 0;
        for (size_t t = 0; t < start.size(); ++t) {
            if (t == s)
                continue;
            ASSERT_GT(level::FreeRoom(start[t]), 0) << "every tube has room at the start";
            ++(level::PourAmount(start[s], start[t]) > 0 ? checks : crosses);
        }
        EXPECT_GE(crosses, 1) << "lifting tube " << s + 1 << " shows a refusing tube";
        EXPECT_LE(checks, 1) << "tube " << s + 1 << " has one right target at most";
    }
    // No position the player can reach is a dead end.
    std::set<std::vector<level::Tube>> seen{start};
    std::vector<std::vector<level::Tube>> open{start};
    while (!open.empty()) {
        const auto board = open.back();
        open.pop_back();
        if (level::IsWonBoard(board, 4))
            continue;
        int moves = 0;
        const int n = static_cast<int>(board.size());
        for (int s = 1; s <= n; ++s) {
            for (int t = 1; t <= n; ++t) {
                auto next = board;
                if (s == t || !level::ApplyMove(next, 4, {s, t}).ok())
                    continue;
                ++moves;
                if (seen.insert(next).second)
                    open.push_back(std::move(next));
            }
        }
        EXPECT_GT(moves, 0) << "a dead end among " << seen.size() << " positions";
    }
}

TEST(LevelGenerator, PlanRampsColoursThenMixesShapesOnOneCurve) {
    EXPECT_EQ(tools::PlanLevel(3).shape, (tools::LevelShape{2, 2}));
    EXPECT_LE(tools::FirstLevelWithColours(6), 20);
    EXPECT_LT(tools::FirstLevelWithColours(12), 100);
    const int longRun = tools::FirstLevelWithColours(12);
    std::map<int, std::set<std::pair<int, int>>> shapesPerBlock;
    for (int i = 3; i <= 1900; ++i) {
        SCOPED_TRACE(::testing::Message() << "level " << i);
        const auto p = tools::PlanLevel(i), before = tools::PlanLevel(i - 1);
        EXPECT_EQ(p.type == TypeLevel::Hiden, i >= 35 && i % 10 == 5);
        EXPECT_LE(p.shape.colours + p.shape.empties, tools::kMostTubes);
        // Neighbours' targets: the wave's step (0.75) and the curve's slope.
        if (i > 3) {  // level 2 is a lesson
            EXPECT_LE(std::abs(p.target - before.target), 1.3);
        }
        EXPECT_GE(tools::CurveAt(i), tools::CurveAt(i - 1));
        if (i < longRun) {
            EXPECT_EQ(p.shape.empties, 2);
            EXPECT_TRUE(p.shape.colours == before.shape.colours ||
                        p.shape.colours == before.shape.colours + 1);
            EXPECT_FALSE(p.narrowFirst);
            continue;
        }
        EXPECT_GE(p.shape.colours, 10);
        EXPECT_GE(p.shape.empties, 2);  // narrow only by a try at the wave's trough
        EXPECT_EQ(p.stateLimit > 0, p.shape.empties == 3);
        if (p.narrowFirst) {
            EXPECT_EQ(i % 8, 0);
            EXPECT_NE(p.type, TypeLevel::Hiden);
        }
        if (i > 100)
            shapesPerBlock[(i - 1) / 100].insert({p.shape.colours, p.shape.empties});
    }
    // Every hundred levels of the long run show three shapes or more.
    for (const auto& [block, shapes] : shapesPerBlock)
        EXPECT_GE(shapes.size(), 3u) << "levels " << block * 100 + 1 << "-" << block * 100 + 100;
    // The curve rises over the long run; a tight draw stops searches sooner
    // where less is wanted.
    EXPECT_GT(tools::CurveAt(1900), tools::CurveAt(longRun) + 2);
    int low = 0, high = 0;
    for (int i = longRun; i <= 1900; ++i) {
        const auto p = tools::PlanLevel(i);
        if (p.shape.empties == 3 && p.target < 25)
            low = low ? low : p.stateLimit;
        if (p.shape.empties == 3 && p.target > 26)
            high = p.stateLimit;
    }
    EXPECT_GT(high, low);
}

// The two draws that stop early: a tight 3-empty board within its search
// limit and a narrow try, kept only near the target.
TEST(LevelGenerator, TightAndNarrowDrawsKeepTheirPlan) {
    tools::GenerateDef def;
    def.seed = 5;
    def.candidates = 1;
    solver::GameSolverDef sd;
    sd.writeLog = false;
    solver::GameSolver solver(sd);
    int tight = 0, narrow = 0;
    for (int i = tools::FirstLevelWithColours(12); (tight == 0 || narrow == 0) && i <= 1900; ++i) {
        const auto p = tools::PlanLevel(i);
        if (p.shape.empties == 3 && tight == 0)
            tight = i;
        if (p.narrowFirst && narrow == 0)
            narrow = i;
    }
    ASSERT_GT(tight, 0);
    ASSERT_GT(narrow, 0);

    const auto t = tools::GenerateLevel(def, tight, solver);
    const auto tp = tools::PlanLevel(tight);
    EXPECT_EQ(tools::ShapeOf(t.level), tp.shape);
    EXPECT_LE(t.level.nodesGenerated, tp.stateLimit);
    EXPECT_NEAR(t.difficulty, tp.target, 2.0);
    EXPECT_TRUE(tools::CheckPackLevel(t.level, 4).ok());
    ExpectStepWins(t.level);

    const auto n = tools::GenerateLevel(def, narrow, solver);
    const auto np = tools::PlanLevel(narrow);
    const auto shape = tools::ShapeOf(n.level);
    if (shape == tools::kNarrowShape) {
        EXPECT_LE(std::abs(n.difficulty - np.target), tools::kNarrowTolerance);
    } else {
        EXPECT_EQ(shape, np.shape);
    }
    EXPECT_TRUE(tools::CheckPackLevel(n.level, 4).ok());
    ExpectStepWins(n.level);
}

TEST(LevelGenerator, ForcedShareCountsMovesWithOneChoiceThatIsNoUndo) {
    // Bottom slot first: 2s on 1s, 1s on 2s, an empty tube.
    StructLevel l;
    l.data = {{{1, 1, 2, 2}}, {{2, 2, 1, 1}}, {{0, 0, 0, 0}}};
    l.step = "1->3 2->1 3->2";
    l.optimalMoves = 3;
    l.nodesGenerated = 5;
    // Start: 1->3 or 2->3, a choice. Then only 2->1 pours (3->1 would undo
    // but the colours differ): forced. Then 2->3 and 3->2 give the same
    // position (tubes in any order): one choice, forced.
    EXPECT_DOUBLE_EQ(tools::ForcedShare(l), 2.0 / 3.0);
    // log2(5 nodes) 2.3219 + 0.75 + 4 x forced share 2/3 (2.6667), by hand.
    EXPECT_NEAR(tools::Difficulty(l), 5.7386, 1e-4);
}

TEST(LevelGenerator, CheckPackLevelNamesTheBrokenRule) {
    const auto reason = [](std::vector<std::vector<int32_t>> tubes,
                           TypeLevel type = TypeLevel::None) {
        StructLevel l;
        l.typeLevel = type;
        for (auto& t : tubes)
            l.data.push_back({t});
        auto r = tools::CheckPackLevel(l, 4);
        return r.ok() ? std::string("ok") : r.error();
    };
    EXPECT_EQ(reason({{1, 2, 1, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}}), "ok");
    EXPECT_EQ(reason({{1, 1, 1, 1}, {2, 2, 2, 2}}), "tube 1 starts finished");
    EXPECT_EQ(reason({{0, 0, 0, 0}, {1, 2, 1, 2}, {2, 1, 2, 1}}),
              "filled tube 2 after an empty one");
    EXPECT_EQ(reason({{1, 1, 0, 0}, {1, 1, 0, 0}}), "ok");  // the lessons
    EXPECT_EQ(reason({{1, 1, 2, 0}, {2, 2, 1, 0}, {1, 2, 0, 0}}), "ok");
    EXPECT_EQ(reason({{1, 1, 0, 0}, {1, 1, 0, 0}}, TypeLevel::Hiden),
              "tube 1 of a hidden-layer level is neither full nor empty");
    EXPECT_EQ(reason({{1, 0, 1, 0}, {1, 1, 0, 0}}),
              "tube 1 has an empty slot below a layer (slot 2)");
    EXPECT_EQ(reason({{1, 2, 1, 2}, {2, 1, 2, 3}}), "colour 1 has 3 layers, not 4");
}
