#include "profile/progress.h"

#include <gtest/gtest.h>

#include <optional>

#include <sqlite3.h>

#include "base/log.h"
#include "core/sqlite_settings_store.h"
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

// Values no int read takes ('abc', 2^40) are kept aside as they were, and
// the line shows them; nothing reads as 0.
TEST(Progress, AValueOfTheWrongTypeIsKeptAsideAsItWas) {
    test_support::TempDir dir;
    const std::filesystem::path db = dir.path() / "settings.db";
    {
        auto store = core::OpenSqliteSettingsStore(db);
        ASSERT_TRUE(store.ok()) << store.error();
        (*store)->SetInt("marker", 1);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO settings VALUES ('current_level1', 0, 'ab' || char(27) || "
                           "'c'), ('highest_level', 0, 1099511627776)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto store = core::OpenSqliteSettingsStore(db);
    ASSERT_TRUE(store.ok()) << store.error();
    core::InstallSettings(std::move(*store));
    base::log::StartCapture();
    meta::RepairProgress();
    const auto lines = base::log::StopCapture();
    auto& s = core::Settings();
    EXPECT_EQ(s.GetString("current_level1.unreadable", ""),
              "ab\x1b"
              "c");
    EXPECT_EQ(s.GetString("highest_level.unreadable", ""), "1099511627776");
    EXPECT_EQ(s.GetInt("current_level1", -1), 1);
    EXPECT_EQ(s.GetInt("highest_level", -1), 1);
    std::string text;
    for (const auto& l : lines)
        text += l.text + "\n";
    EXPECT_NE(text.find("holds 'ab\\x1bc'"), std::string::npos) << text;
    EXPECT_NE(text.find("holds 1099511627776"), std::string::npos) << text;
    EXPECT_EQ(text.find("holds 0"), std::string::npos) << text;
    core::InstallSettings(nullptr);
}

}  // namespace
