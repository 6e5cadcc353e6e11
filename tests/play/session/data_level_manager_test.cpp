#include "play/session/data_level_manager.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "support/test_support.h"

namespace {

using gameplay::DataLevelManager;
const std::string kDataLevelUser = meta::settings::KeyOf(meta::settings::kDataLevelUser);

class DataLevelManagerTest : public test_support::MemorySettingsFixture {
  protected:
    std::string StoredRecords() { return settings().GetString(kDataLevelUser, "<absent>"); }
    static std::string Records(int n) {
        std::string s = R"({"mapChils":[)";
        for (int i = 0; i < n; ++i) {
            s += (i ? "," : "") + std::string(R"({"indexLEvelMap":-1,"countLose":0,"countPlay":)") +
                 std::to_string(i) + R"(,"indexLevel":-1})";
        }
        return s + "]}";
    }
    DataLevelManager manager;
};

TEST_F(DataLevelManagerTest, AwakePublishesAndDefaultsCurrentLevelToHighest) {
    struct Case {
        std::optional<int> highest, current;
        int expected;
    };
    for (const Case& c :
         {Case{std::nullopt, std::nullopt, 1}, Case{7, std::nullopt, 7}, Case{7, 3, 3}}) {
        settings().DeleteAll();
        if (c.highest)
            settings().SetInt("highest_level", *c.highest);
        if (c.current)
            settings().SetInt("current_level1", *c.current);
        DataLevelManager m;
        m.Awake();
        EXPECT_EQ(settings().GetInt("current_level1", -5), c.expected);
    }
}

TEST_F(DataLevelManagerTest, InitPadsToHighestLevelAndSavesOnlyThen) {
    settings().SetInt("highest_level", 12);
    settings().SetString(kDataLevelUser, Records(10));
    manager.Init();
    ASSERT_EQ(manager.dataLevelUse().mapChils.size(), 12u);
    EXPECT_EQ(manager.dataLevelUse().mapChils[9].countPlay, 9);
    EXPECT_EQ(manager.dataLevelUse().mapChils[10], MapChil{});
    EXPECT_EQ(manager.dataLevelUse().mapChils[11], MapChil{});
    EXPECT_EQ(StoredRecords(), base::WriteRecord(manager.dataLevelUse()));

    // 15 stored, highest 12: unchanged and not written (a marker text shows no write).
    const std::string fifteen = Records(15) + " ";
    settings().SetString(kDataLevelUser, fifteen);
    DataLevelManager again;
    again.Init();
    EXPECT_EQ(again.dataLevelUse().mapChils.size(), 15u);
    EXPECT_EQ(StoredRecords(), fifteen);
}

TEST_F(DataLevelManagerTest, InitWithoutRecordsOrHighestLevel) {
    manager.Init();  // highest_level absent counts as 0 here
    EXPECT_TRUE(manager.dataLevelUse().mapChils.empty());
    EXPECT_EQ(StoredRecords(), "<absent>");
    settings().SetInt("highest_level", 2);
    manager.Init();
    EXPECT_EQ(StoredRecords(),
              R"({"mapChils":[{"indexLEvelMap":-1,"countLose":0,"countPlay":0,"indexLevel":-1},)"
              R"({"indexLEvelMap":-1,"countLose":0,"countPlay":0,"indexLevel":-1}]})");
}

TEST_F(DataLevelManagerTest, UnreadableRecordsStartEmptyButAreKeptAside) {
    for (const std::string text : {"{not json", R"({"mapChils":[{"indexLevel":1e12}]})",
                                   R"({"mapChils":[{"countPlay":2147483648}]})"}) {
        settings().DeleteAll();
        settings().SetInt("highest_level", 1);
        settings().SetString(kDataLevelUser, text);
        base::log::StartCapture();
        DataLevelManager m;
        m.Init();
        const auto lines = base::log::StopCapture();
        EXPECT_EQ(m.dataLevelUse().mapChils.size(), 1u);
        EXPECT_EQ(m.dataLevelUse().mapChils[0], MapChil{}) << text;
        EXPECT_EQ(settings().GetString("data_level_user.unreadable", ""), text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().level, base::LogLevel::Error);
    }
}

TEST_F(DataLevelManagerTest, AddOrChangeDataGrowsTheListAndSaves) {
    MapChil r;
    r.indexLEvelMap = 2;
    r.countPlay = 4;
    r.indexLevel = 5;
    manager.AddOrChangeData(r, 5);
    const auto& list = manager.dataLevelUse().mapChils;
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i], MapChil{}) << i;
    EXPECT_EQ(list[4], r);
    EXPECT_EQ(StoredRecords(), base::WriteRecord(manager.dataLevelUse()));

    EXPECT_TRUE(manager.CheckInList(4));
    EXPECT_FALSE(manager.CheckInList(5));
    EXPECT_FALSE(manager.CheckInList(-1));
    ASSERT_NE(manager.GetMapChil(4), nullptr);
    EXPECT_EQ(manager.GetMapChil(4)->CountPlay(), 4);
    EXPECT_EQ(manager.GetMapChil(5), nullptr);

    MapChil changed;
    changed.countLose = 1;
    manager.AddOrChangeData(changed, 2);  // replaces, does not grow
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1], changed);

    manager.AddOrChangeData(r, 0);  // not a level number: nothing changes
    EXPECT_EQ(list.size(), 5u);
}

TEST_F(DataLevelManagerTest, ChoosesOwnFileUpTo1900AndKeepsOneDrawnFileAbove) {
    int draws = 0;
    int nextDraw = 1500;
    gameplay::RandomInt random = [&](int lo, int hi) {
        EXPECT_EQ(lo, 1500);
        EXPECT_EQ(hi, 1899);
        ++draws;
        return nextDraw;
    };
    struct Case {
        int level;
        int file;
    };
    for (const Case& c : {Case{1, 1}, Case{1900, 1900}}) {
        auto choice = gameplay::ChooseLevelFile(manager, c.level, random);
        EXPECT_EQ(choice.indexLevel, c.file);
        EXPECT_EQ(choice.path, "level/Lv_" + std::to_string(c.file));
        EXPECT_EQ(manager.GetMapChil(c.level - 1)->indexLevel, c.file);
    }
    EXPECT_EQ(draws, 0);

    nextDraw = 1899;
    auto first = gameplay::ChooseLevelFile(manager, 1901, random);
    EXPECT_EQ(first.indexLevel, 1899);
    EXPECT_EQ(first.path, "level/Lv_1899");
    nextDraw = 1500;
    for (int start = 0; start < 3; ++start) {
        DataLevelManager reloaded;  // as after a restart of the app
        reloaded.Init();
        EXPECT_EQ(gameplay::ChooseLevelFile(reloaded, 1901, random).indexLevel, 1899);
    }
    EXPECT_EQ(draws, 1);
}

TEST_F(DataLevelManagerTest, ARecordNamingAMissingFileFallsBackToTheLevelsOwn) {
    MapChil broken;
    broken.indexLevel = 5000;  // the pack has 1..1900
    broken.countPlay = 2;
    manager.AddOrChangeData(broken, 21);
    manager.AddOrChangeData(broken, 1901);
    base::log::StartCapture();
    auto own = gameplay::ChooseLevelFile(manager, 21, [](int, int) { return 1700; });
    auto drawn = gameplay::ChooseLevelFile(manager, 1901, [](int, int) { return 1700; });
    const auto lines = base::log::StopCapture();
    EXPECT_EQ(own.indexLevel, 21);
    EXPECT_EQ(own.mapChil.countPlay, 2) << "the rest of the record stays";
    EXPECT_EQ(drawn.indexLevel, 1700) << "a fresh draw above 1900";
    EXPECT_EQ(manager.GetMapChil(20)->indexLevel, 21) << "stored";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("level 21 names level file 5000"), std::string::npos)
        << lines[0].text;
    EXPECT_NE(lines[1].text.find("level 1901"), std::string::npos) << lines[1].text;
}

TEST_F(DataLevelManagerTest, LevelNumbersStayWithinTheLastLevel) {
    const int last = meta::kMaxLevelNumber;
    manager.AddOrChangeData(MapChil{}, last + 1);
    EXPECT_TRUE(manager.dataLevelUse().mapChils.empty()) << "refused, nothing grows";
    auto choice = gameplay::ChooseLevelFile(manager, 2147483647, [](int lo, int) { return lo; });
    EXPECT_EQ(manager.dataLevelUse().mapChils.size(), static_cast<size_t>(last));
    EXPECT_EQ(choice.indexLevel, 1500);

    // A stored list longer than the level numbers (and "highest_level" past
    // them) is cut to the last level; the old text is kept aside.
    settings().SetInt("highest_level", 2147483647);
    settings().SetString(kDataLevelUser, Records(last + 5));
    DataLevelManager reloaded;
    reloaded.Init();
    EXPECT_EQ(reloaded.dataLevelUse().mapChils.size(), static_cast<size_t>(last));
    EXPECT_EQ(settings().GetString("data_level_user.unreadable", "").size(),
              Records(last + 5).size());
}

TEST_F(DataLevelManagerTest, ChoiceKeepsTheRecordsOtherFields) {
    MapChil r;
    r.countPlay = 3;
    r.indexLEvelMap = 1;
    manager.AddOrChangeData(r, 4);
    auto choice = gameplay::ChooseLevelFile(manager, 4, gameplay::DefaultRandomInt());
    EXPECT_EQ(choice.mapChil.countPlay, 3);
    EXPECT_EQ(choice.mapChil.indexLEvelMap, 1);
    EXPECT_EQ(choice.mapChil.indexLevel, 4);
}

TEST(DefaultRandomInt, StaysInsideItsBounds) {
    auto random = gameplay::DefaultRandomInt();
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 4000; ++i) {
        const int v = random(1500, 1502);
        ASSERT_GE(v, 1500);
        ASSERT_LE(v, 1502);
        sawLow |= v == 1500;
        sawHigh |= v == 1502;
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

}  // namespace
