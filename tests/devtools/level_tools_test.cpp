#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/json.h"
#include "base/log.h"
#include "base/resources.h"
#include "devtools/cheat_manager.h"
#include "devtools/dev_files.h"
#include "devtools/imported_levels.h"
#include "devtools/level_tools.h"
#include "profile/user_data_manager.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace dt = gameplay::devtools;
using solver::SolveOutcome;

namespace {

StructLevel Level(int32_t no, std::vector<std::vector<int32_t>> tubes) {
    StructLevel l;
    l.no = no;
    for (auto& t : tubes)
        l.data.push_back({std::move(t)});
    return l;
}

// Solvable in a few moves, and one with no move at all.
StructLevel Easy(int32_t no) {
    return Level(no, {{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}});
}
StructLevel Stuck(int32_t no) {
    return Level(no, {{1, 2}, {2, 1}});
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

class QuietLog : public ::testing::Test {
  protected:
    void SetUp() override { base::log::SetMinLevel(base::LogLevel::Off); }
    void TearDown() override { base::log::SetMinLevel(base::LogLevel::Info); }
    test_support::TempDir dir;
};

}  // namespace

// Typed names are one path component; tool paths stay inside the data folder.
TEST(DevFiles, NamesAndPathsThatLeaveTheDataFolderAreRefused) {
    for (const char* bad : {"", ".", "..", "a/b", "/etc/passwd", "..\\x", "C:evil"})
        EXPECT_FALSE(dt::CheckName(bad).ok()) << bad;
    EXPECT_TRUE(dt::CheckName("Lv_12.txt").ok());

    const std::filesystem::path root = "/data";
    auto joined = dt::UnderFolder(root, "/New/NewLevel/Lv_3.txt");
    ASSERT_TRUE(joined.ok()) << joined.error();
    EXPECT_EQ(*joined, std::filesystem::path("/data/New/NewLevel/Lv_3.txt"));
    EXPECT_EQ(*dt::UnderFolder(root, "//New/Level/4/Lv_1.txt"),
              std::filesystem::path("/data/New/Level/4/Lv_1.txt"));
    for (const char* bad : {"/New/../../etc/x", "..", "New/..", "/"})
        EXPECT_FALSE(dt::UnderFolder(root, bad).ok()) << bad;

    EXPECT_EQ(dt::LevelResourcePath("LevelHard", 11), "level/Lv_11");
    EXPECT_EQ(dt::LevelResourcePath("Level", 1), "level/Lv_1");
}

TEST(DevFiles, WritesMakeTheirFoldersAndLeaveNoTemporaryFile) {
    test_support::TempDir dir;
    const auto file = dir.path() / "New" / "Adventure" / "Matrix_a.txt";
    ASSERT_TRUE(dt::WriteTextFile(file, "one").ok());
    ASSERT_TRUE(dt::WriteTextFile(file, "two").ok());
    EXPECT_EQ(Read(file), "two");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST(ImportedLevels, FlaskLevelsConvertWithPaddingAndNamedRefusals) {
    auto parsed = dt::ParseFlaskCollection(R"([
        {"InternalId": 57, "Flasks": [
            {"segments": [{"colorId": 2, "size": 3}, {"colorId": 0, "size": 1}]},
            {"segments": [], "maxSegmentsCount": 6},
            {"segments": [{"colorId": 1, "size": 2}]}]}])");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    auto level = dt::ConvertFlaskLevel((*parsed)[0]);
    ASSERT_TRUE(level.ok()) << level.error();
    EXPECT_EQ(level->no, 57);
    EXPECT_EQ(level->typeLevel, TypeLevel::None);
    ASSERT_EQ(level->data.size(), 3u);
    EXPECT_EQ(level->data[0].stick, (std::vector<int32_t>{3, 3, 3, 1}));
    EXPECT_EQ(level->data[1].stick, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(level->data[2].stick, (std::vector<int32_t>{2, 2, 0, 0}));  // padded

    struct Case {
        const char* what;
        dt::Segment segment;
    };
    for (const Case& c : {Case{"negative size", {1, -2}}, Case{"huge size", {1, 1 << 30}},
                          Case{"colour that becomes 0", {-1, 1}},
                          Case{"colour that becomes the hidden marker", {99, 1}},
                          Case{"more layers than the capacity", {1, 5}}}) {
        dt::LevelMirvale bad;
        bad.InternalId = 9;
        bad.Flasks.push_back({{c.segment}});
        auto r = dt::ConvertFlaskLevel(bad);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error().find("level 9"), std::string::npos) << r.error();
    }
}

TEST_F(QuietLog, FlaskImportReportsADuplicateIdAndKeepsTheFirstFile) {
    const std::string text = R"([
        {"InternalId": 57, "Flasks": [{"segments": [{"colorId": 0, "size": 4}]}, {"segments": []}]},
        {"InternalId": 57, "Flasks": [{"segments": [{"colorId": 5, "size": 4}]}, {"segments": []}]}])";
    dt::ConvertDef def;
    def.collectionText = text;
    const dt::ToolReport report = dt::Convert(dt::Converter::SwapLevel, def, dir.path());
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(report.problems, 1);
    ASSERT_EQ(report.written.size(), 1u);
    EXPECT_EQ(report.written[0], dir.path() / "__New" / "LevelMirvale2" / "Lv_57.txt");
    auto written = level::ReadLevelFile(report.written[0]);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written->data[0].stick, (std::vector<int32_t>{1, 1, 1, 1}));  // the first entry
}

TEST(LevelTools, ColourCheckListsEveryColourOfAFailingLevel) {
    const StructLevel l = Level(7, {{1, 3, 3, 3}, {3, 3, 1, 1}, {1, 0, 0, 0}});
    EXPECT_EQ(dt::ColourCheckLines(l),
              (std::vector<std::string>{"Level Fail : 7 - Color Fail: ", "1 : 4", "3 : 5",
                                        "-----------------------"}));
    // Fewer than four is not reported.
    EXPECT_TRUE(dt::ColourCheckLines(Level(8, {{1, 1, 1, 0}})).empty());
}

// Each level keeps its own run's figures: the unsolvable one in the middle
// carries neither the previous level's step nor its move count.
TEST_F(QuietLog, BatchWritesEachLevelsOwnResult) {
    std::vector<dt::NamedLevel> levels = {{"a", Easy(1)}, {"b", Stuck(2)}, {"c", Easy(3)}};
    const dt::BatchRun run = dt::RunBatch(dt::BatchTool::AddSolution, levels, dir.path());
    ASSERT_EQ(run.rows.size(), 3u);
    EXPECT_EQ(run.rows[0].result.outcome, SolveOutcome::Solved);
    EXPECT_EQ(run.rows[1].result.outcome, SolveOutcome::NoSolution);
    EXPECT_EQ(run.report.problems, 1);
    auto middle = level::ReadLevelFile(dir.path() / "New" / "NewLevel" / "Lv_2.txt");
    ASSERT_TRUE(middle.ok()) << middle.error();
    EXPECT_FALSE(middle->step.has_value());
    EXPECT_EQ(middle->optimalMoves, 0);
    EXPECT_EQ(middle->nodesGenerated, run.rows[1].result.nodesGenerated);
    auto last = level::ReadLevelFile(dir.path() / "New" / "NewLevel" / "Lv_3.txt");
    ASSERT_TRUE(last.ok());
    EXPECT_GT(last->optimalMoves, 0);
    EXPECT_TRUE(last->step.has_value());
}

TEST_F(QuietLog, AdventureSwapGivesKindsByPositionAndNoBorrowedMoveCount) {
    std::vector<dt::NamedLevel> levels;
    for (int i = 0; i < 8; ++i)
        levels.push_back({"l" + std::to_string(i), i == 6 ? Stuck(40 + i) : Easy(40 + i)});
    const dt::BatchRun run = dt::RunBatch(dt::BatchTool::SwapLevelAdventure, levels, dir.path());
    const TypeLevel kinds[] = {TypeLevel::None, TypeLevel::Time, TypeLevel::Move, TypeLevel::Hiden,
                               TypeLevel::None, TypeLevel::Time, TypeLevel::Move, TypeLevel::Hiden};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        auto l = level::ReadLevelFile(dir.path() / "New" / "Adventure" / "Easy" /
                                      ("Lv_" + std::to_string(i + 1) + ".txt"));
        ASSERT_TRUE(l.ok()) << l.error();
        EXPECT_EQ(l->no, i + 1);
        EXPECT_EQ(l->typeLevel, kinds[i]);
        if (kinds[i] == TypeLevel::Time) {
            EXPECT_EQ(l->valueMode, 300);
        }
        if (i == 2) {
            EXPECT_EQ(l->valueMode, static_cast<float>(l->optimalMoves + 3));
        }
        if (i == 6) {
            EXPECT_EQ(l->valueMode, 0);  // unsolved: not another level's figure + 3
        }
    }
    EXPECT_EQ(run.report.problems, 1);
}

TEST_F(QuietLog, ResourceConvertersMarkKindsAndStopAtAMissingResource) {
    dt::ConvertDef def;
    def.first = 1;
    def.last = 30;
    def.read = [](std::string_view path) -> base::Result<std::string> {
        if (path == "level/Lv_25")
            return base::MakeError("no resource level/Lv_25");
        return level::WriteLevelText(Easy(0));
    };
    const dt::ToolReport report = dt::Convert(dt::Converter::SwapToRandomLevel, def, dir.path());
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(report.written.size(), 24u);  // those before the failure stay
    for (int n = 1; n <= 24; ++n) {
        auto l = level::ReadLevelFile(dir.path() / "New" / "NewLevel" /
                                      ("Lv_" + std::to_string(n) + ".txt"));
        ASSERT_TRUE(l.ok());
        EXPECT_EQ(l->typeLevel == TypeLevel::Hiden, n == 10 || n == 14 || n == 18 || n == 22) << n;
    }
}

class GotoLevelTest : public test_support::MemorySettingsFixture {
  protected:
    void SetUp() override {
        MemorySettingsFixture::SetUp();
        base::log::SetMinLevel(base::LogLevel::Off);
        UserDataManager::InstallInstance(nullptr);
    }
    void TearDown() override {
        UserDataManager::InstallInstance(nullptr);
        base::log::SetMinLevel(base::LogLevel::Info);
        MemorySettingsFixture::TearDown();
    }
};

TEST_F(GotoLevelTest, LoadsFirstAndMovesTheProfileOnlyForALevelThatStarts) {
    std::vector<std::string> asked;
    std::vector<int32_t> started;
    dt::CheatManagerDef def;
    def.profile = &UserDataManager::Instance();
    def.read = [&](std::string_view path) -> base::Result<std::string> {
        asked.emplace_back(path);
        if (path == "level/Lv_11")
            return level::WriteLevelText(Easy(11));
        return base::MakeError("no resource " + std::string(path));
    };
    def.start = [&](const StructLevel& l) {
        started.push_back(l.no);
        return true;
    };
    dt::CheatManager cheats(def);
    const int32_t before = def.profile->DataUser().level;

    struct Case {
        const char* input;
        int folder;
        bool ok;
        int32_t profileLevel;  // after
    };
    const Case cases[] = {{"", 0, true, before},
                          {"1", 0, true, before},
                          {"x1", 0, false, before},
                          {"40", 0, false, before},  // missing file
                          {"12", 1, true, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(cheats.GotoLevel(c.input, c.folder).ok(), c.ok);
        EXPECT_EQ(def.profile->DataUser().level, c.profileLevel);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"level/Lv_39", "level/Lv_11"}));
    EXPECT_EQ(started, (std::vector<int32_t>{11}));
    EXPECT_EQ(cheats.FolderLevel, "LevelHard");

    cheats.OnOFFAds();
    cheats.OnOFFAds();
    EXPECT_EQ(def.profile->DataUser().buyRemoveAds, false);
    EXPECT_EQ(cheats.txtAds, "Showing Ads");
}
