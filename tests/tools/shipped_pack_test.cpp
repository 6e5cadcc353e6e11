// The shipped level pack: files 1..1900 exist, keep the pack rules, and the
// stored solution of each replays to a won board (no search: fast).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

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
    EXPECT_GT(hidden, 100);
}

// The curve a player feels: colours grow one at a time, difficulty rises
// block by block, and no level stands out sharply from the one before it.
TEST(ShippedPack, DifficultyCurveRisesSteadilyWithoutSpikes) {
    if (!std::filesystem::exists(PackDir() / "Lv_1900.json"))
        GTEST_SKIP() << "no level pack in " << PackDir();
    std::vector<int> colours;
    std::vector<double> difficulty;
    for (int i = 1; i <= 1900; ++i) {
        auto level = level::ReadLevelFile(PackDir() / ("Lv_" + std::to_string(i) + ".json"));
        ASSERT_TRUE(level.ok()) << i;
        std::set<int32_t> ids;
        for (const auto& d : level->data)
            for (int32_t id : d.stick)
                if (id != kEmptySlot)
                    ids.insert(id);
        colours.push_back(static_cast<int>(ids.size()));
        difficulty.push_back(tools::Difficulty(*level));
    }
    EXPECT_EQ(colours[1], 2);
    EXPECT_EQ(*std::max_element(colours.begin(), colours.end()), 12);
    EXPECT_EQ(colours[599], 12) << "12 colours within the first few hundred levels";
    for (size_t i = 2; i < colours.size(); ++i) {
        EXPECT_TRUE(colours[i] == colours[i - 1] || colours[i] == colours[i - 1] + 1)
            << "level " << i + 1 << ": " << colours[i - 1] << " then " << colours[i] << " colours";
    }
    // Level 1 is the one-pour lesson; from level 2 on neighbours stay close.
    for (size_t i = 2; i < difficulty.size(); ++i) {
        EXPECT_LE(std::abs(difficulty[i] - difficulty[i - 1]), 4.0)
            << "levels " << i << " and " << i + 1;
    }
    // Means of 100 levels: never lower than the block before (a little noise
    // allowed), and the last block clearly above the one at 12 colours' start.
    std::vector<double> block;
    for (size_t b = 0; b + 100 <= difficulty.size(); b += 100) {
        double sum = 0;
        for (size_t i = b; i < b + 100; ++i)
            sum += difficulty[i];
        block.push_back(sum / 100);
    }
    for (size_t b = 1; b < block.size(); ++b)
        EXPECT_GE(block[b], block[b - 1] - 0.15)
            << "levels " << b * 100 + 1 << "-" << b * 100 + 100;
    EXPECT_GT(block.back(), block[4] + 1.0);
}
