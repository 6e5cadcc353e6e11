#include "profile/progress.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/log.h"
#include "support/test_support.h"

namespace {

class ProgressTest : public test_support::MemorySettingsFixture {};

TEST_F(ProgressTest, LevelNumbersOutsideTheRangeAreKeptAsideAndReplaced) {
    constexpr int kBig = 2147483647;
    struct Case {
        std::optional<int> current, highest;
        int wantCurrent, wantHighest;  // -1: still absent
        int lines;
    };
    const Case cases[] = {
        {21, 30, 21, 30, 0},
        {std::nullopt, std::nullopt, -1, -1, 0},
        {21, kBig, 21, 21, 1},
        {kBig, 30, 30, 30, 1},
        {kBig, kBig, 1, 1, 2},
        {0, -7, 1, 1, 2},
        {std::nullopt, 3000000, -1, 1, 1},
        {meta::kMaxLevelNumber, meta::kMaxLevelNumber + 1, meta::kMaxLevelNumber,
         meta::kMaxLevelNumber, 1},
    };
    for (const Case& c : cases) {
        settings().DeleteAll();
        if (c.current)
            settings().SetInt("current_level1", *c.current);
        if (c.highest)
            settings().SetInt("highest_level", *c.highest);
        base::log::StartCapture();
        meta::RepairProgress();
        const auto lines = base::log::StopCapture();
        EXPECT_EQ(settings().GetInt("current_level1", -1), c.wantCurrent);
        EXPECT_EQ(settings().GetInt("highest_level", -1), c.wantHighest);
        EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
        if (c.highest && c.wantHighest != *c.highest) {
            EXPECT_EQ(settings().GetInt("highest_level.unreadable", 0), *c.highest);
        }
        if (c.current && c.wantCurrent != *c.current) {
            EXPECT_EQ(settings().GetInt("current_level1.unreadable", 0), *c.current);
        }
    }
}

}  // namespace
