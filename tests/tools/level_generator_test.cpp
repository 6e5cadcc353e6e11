#include "tools/level_generator.h"

#include <gtest/gtest.h>

#include <cmath>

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
        ASSERT_TRUE(l.step.has_value());
        EXPECT_GT(l.optimalMoves, 0);
        EXPECT_GT(l.nodesGenerated, 1);
        auto moves = level::ParseMoves(*l.step);
        ASSERT_TRUE(moves.ok());
        EXPECT_EQ(static_cast<int>(moves->size()), l.optimalMoves);
        auto board = level::TubesOf(l);
        for (const auto& m : *moves)
            ASSERT_TRUE(level::ApplyMove(board, 4, m).ok());
        EXPECT_TRUE(level::IsWonBoard(board, 4));
    }
    EXPECT_NE(tools::PackChartSvg(pack).find("<polyline"), std::string::npos);
}

TEST(LevelGenerator, PlanGrowsColoursAndPlacesHiddenLevels) {
    EXPECT_EQ(tools::PlanLevel(1, 1900).colours, 2);
    EXPECT_EQ(tools::PlanLevel(2, 1900).colours, 2);
    EXPECT_EQ(tools::FirstLevelWithColours(12), 426);
    EXPECT_EQ(tools::PlanLevel(425, 1900).colours, 11);
    EXPECT_EQ(tools::PlanLevel(426, 1900).colours, 12);
    EXPECT_EQ(tools::PlanLevel(1900, 1900).colours, 12);
    for (int i = 2; i <= 1900; ++i) {
        EXPECT_LE(tools::PlanLevel(i, 1900).colours - tools::PlanLevel(i - 1, 1900).colours, 1);
    }
    EXPECT_EQ(tools::PlanLevel(25, 1900).type, TypeLevel::None);
    EXPECT_EQ(tools::PlanLevel(35, 1900).type, TypeLevel::Hiden);
    EXPECT_EQ(tools::PlanLevel(36, 1900).type, TypeLevel::None);
    // A new colour count starts at the easy end, the last count before it
    // ends at the hard end; a hard level is followed by a rest.
    EXPECT_LT(tools::PlanLevel(tools::FirstLevelWithColours(8), 1900).quantile,
              tools::PlanLevel(tools::FirstLevelWithColours(8) - 1, 1900).quantile);
    EXPECT_GT(tools::PlanLevel(1600, 1900).quantile, tools::PlanLevel(1601, 1900).quantile);
    EXPECT_GT(tools::PlanLevel(1900, 1900).candidatesScale,
              tools::PlanLevel(500, 1900).candidatesScale);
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
    EXPECT_DOUBLE_EQ(tools::Difficulty(l), std::log2(5.0) + 0.75 + 4 * 2.0 / 3.0);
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
    EXPECT_EQ(reason({{1, 1, 0, 0}, {1, 1, 0, 0}}), "ok");  // the first-pour level
    EXPECT_EQ(reason({{1, 1, 0, 0}, {1, 1, 0, 0}}, TypeLevel::Hiden),
              "tube 1 of a hidden-layer level is neither full nor empty");
    EXPECT_EQ(reason({{1, 0, 1, 0}, {1, 1, 0, 0}}),
              "tube 1 has an empty slot below a layer (slot 2)");
    EXPECT_EQ(reason({{1, 2, 1, 2}, {2, 1, 2, 3}}), "colour 1 has 3 layers, not 4");
}
