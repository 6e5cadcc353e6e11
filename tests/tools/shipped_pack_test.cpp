// The shipped level pack: files 1..1900 exist, keep the pack rules, and the
// stored solution of each replays to a won board (no search: fast).
#include <gtest/gtest.h>

#include <filesystem>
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
