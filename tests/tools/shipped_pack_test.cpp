// The shipped level pack: files 1..1900 exist, keep the pack rules, and the
// stored solution of each replays to a won board (no search: fast).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "level/pour_rule.h"
#include "tools/level_generator.h"

namespace {

std::filesystem::path PackDir() {
    return std::filesystem::path(WATERSORT_ASSETS_DIR) / "level";
}

}  // namespace

TEST(ShippedPack, EveryLevelIsWellFormedAndItsStoredStepWinsIt) {
    if (!std::filesystem::exists(PackDir() / "Lv_1.json"))
        GTEST_SKIP() << "no level pack in " << PackDir();
    int hidden = 0;
    for (int i = 1; i <= 1900; ++i) {
        const auto file = PackDir() / ("Lv_" + std::to_string(i) + ".json");
        auto level = level::ReadLevelFile(file);
        ASSERT_TRUE(level.ok()) << (level.ok() ? "" : level.error());
        SCOPED_TRACE(file.string());
        EXPECT_EQ(level->no, i);
        EXPECT_TRUE(level->typeLevel == TypeLevel::None || level->typeLevel == TypeLevel::Hiden);
        if (level->typeLevel == TypeLevel::Hiden)
            ++hidden;
        EXPECT_GT(level->nodesGenerated, 0);
        auto rules = tools::CheckPackLevel(*level, 4);
        EXPECT_TRUE(rules.ok()) << (rules.ok() ? "" : rules.error());
        ASSERT_TRUE(level->step.has_value());
        auto moves = level::ParseMoves(*level->step);
        ASSERT_TRUE(moves.ok());
        EXPECT_EQ(static_cast<int>(moves->size()), level->optimalMoves);
        auto board = level::TubesOf(*level);
        for (const auto& m : *moves)
            ASSERT_TRUE(level::ApplyMove(board, 4, m).ok());
        EXPECT_TRUE(level::IsWonBoard(board, 4));
    }
    EXPECT_EQ(hidden, 187);
}

// The curve a player feels: colours grow one at a time up to 12, the long
// run mixes shapes, difficulty rises block by block, no level stands out
// sharply from the one before it, and every level is near its plan.
TEST(ShippedPack, DifficultyCurveRisesSteadilyWithoutSpikes) {
    if (!std::filesystem::exists(PackDir() / "Lv_1900.json"))
        GTEST_SKIP() << "no level pack in " << PackDir();
    std::vector<tools::LevelShape> shapes;
    std::vector<double> difficulty;
    for (int i = 1; i <= 1900; ++i) {
        auto level = level::ReadLevelFile(PackDir() / ("Lv_" + std::to_string(i) + ".json"));
        ASSERT_TRUE(level.ok()) << i;
        shapes.push_back(tools::ShapeOf(*level));
        difficulty.push_back(tools::Difficulty(*level));
        SCOPED_TRACE(::testing::Message() << "level " << i);
        EXPECT_EQ(level->typeLevel == TypeLevel::Hiden, i >= 35 && i % 10 == 5);
        EXPECT_LE(static_cast<int>(level->data.size()), tools::kMostTubes);
        const auto plan = tools::PlanLevel(i);
        if (shapes.back() == tools::kNarrowShape) {
            EXPECT_TRUE(plan.narrowFirst);
            EXPECT_LE(std::abs(difficulty.back() - plan.target), tools::kNarrowTolerance);
        } else {
            EXPECT_EQ(shapes.back(), plan.shape);
        }
        if (i > 2) {  // the draw goes on until a candidate is within a point
            EXPECT_LE(std::abs(difficulty.back() - plan.target), 1.0);
        }
    }
    // Lessons, then a new colour every few levels.
    EXPECT_EQ(shapes[0].colours, 1);
    EXPECT_EQ(shapes[1].colours, 2);
    const auto firstWith = [&](int colours) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (shapes[i].colours >= colours)
                return static_cast<int>(i) + 1;
        }
        return 0;
    };
    EXPECT_LE(firstWith(6), 20);
    const int twelve = firstWith(12);
    EXPECT_GT(twelve, 0);
    EXPECT_LT(twelve, 100) << "12 colours well before level 200";
    for (int i = 3; i < tools::FirstLevelWithColours(12); ++i) {
        EXPECT_TRUE(shapes[i - 1].colours == shapes[i - 2].colours ||
                    shapes[i - 1].colours == shapes[i - 2].colours + 1)
            << "level " << i << ": " << shapes[i - 2].colours << " then " << shapes[i - 1].colours
            << " colours";
    }
    // The long run: 10 to 12 colours, in every hundred levels at least three
    // shapes, one of them with three empty tubes, and no long runs of one.
    int same = 0;
    for (int i = tools::FirstLevelWithColours(12); i < 1900; ++i) {
        EXPECT_GE(shapes[i].colours, 10) << "level " << i + 1;
        same = shapes[i] == shapes[i - 1] ? same + 1 : 1;
        EXPECT_LE(same, 12) << "levels up to " << i + 1 << " look alike";
    }
    for (int b = 1; b < 19; ++b) {
        std::set<std::pair<int, int>> seen;
        bool wide = false;
        for (int i = b * 100; i < b * 100 + 100; ++i) {
            seen.insert({shapes[i].colours, shapes[i].empties});
            wide = wide || shapes[i].empties == 3;
        }
        EXPECT_GE(seen.size(), 3u) << "levels " << b * 100 + 1 << "-" << b * 100 + 100;
        EXPECT_TRUE(wide) << "levels " << b * 100 + 1 << "-" << b * 100 + 100;
    }
    // Level 1 is the one-pour lesson; from level 2 on neighbours stay close.
    for (size_t i = 2; i < difficulty.size(); ++i) {
        EXPECT_LE(std::abs(difficulty[i] - difficulty[i - 1]), 2.5)
            << "levels " << i << " and " << i + 1;
    }
    // Hidden levels come from the same curve: on average as hard as the two
    // levels either side.
    double hiddenOff = 0;
    int hidden = 0;
    for (size_t i = 34; i + 2 < difficulty.size(); i += 10) {
        hiddenOff +=
            difficulty[i] -
            (difficulty[i - 2] + difficulty[i - 1] + difficulty[i + 1] + difficulty[i + 2]) / 4;
        ++hidden;
    }
    EXPECT_NEAR(hiddenOff / hidden, 0, 0.2);
    // Means of 100 levels: each above the block before, and the last block
    // clearly above the first one at 12 colours.
    std::vector<double> block;
    for (size_t b = 0; b + 100 <= difficulty.size(); b += 100) {
        double sum = 0;
        for (size_t i = b; i < b + 100; ++i)
            sum += difficulty[i];
        block.push_back(sum / 100);
    }
    for (size_t b = 1; b < block.size(); ++b)
        EXPECT_GT(block[b], block[b - 1]) << "levels " << b * 100 + 1 << "-" << b * 100 + 100;
    EXPECT_GT(block.back(), block[1] + 2.0);
}
