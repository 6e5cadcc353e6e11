/*
 * Exercises the level editor and the adventure matrix editor without a game window, on files in a
 * temporary folder. The fixture gives each level editor a start callback that records levels and a
 * predictable random source, so tests can inspect what would have been played. Levels reach an
 * editor by being generated or by being loaded from files the fixture writes, and are then edited,
 * started or saved and read back. Refused input is tested as well, including that a failed load
 * leaves the editor's state as it was.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/json.h"
#include "base/log.h"
#include "devtools/level_editor.h"
#include "support/temp_dir.h"

namespace dt = gameplay::devtools;

namespace {

class LevelEditorTest : public ::testing::Test {
  protected:
    // Refused files are part of these tests, so logging is off while they run. TearDown sets the
    // level to Info for whatever test comes next in the process.
    void SetUp() override { base::log::SetMinLevel(base::LogLevel::Off); }
    void TearDown() override { base::log::SetMinLevel(base::LogLevel::Info); }

    dt::LevelEditor Editor() {
        dt::LevelEditorDef def;
        def.dataDir = dir.path();
        def.folder = "/Edit";  // a leading separator stays under the data folder
        // Captures the fixture, so an editor must not outlive the test. Returning true tells the
        // editor that the level started.
        def.start = [this](const StructLevel& l) {
            started.push_back(l);
            return true;
        };
        int draw = 0;
        // Ignores the lower bound and counts through 0 to b: for b = 2 it gives 0, 1, 2, 0. The
        // counter is kept inside the lambda, so each new editor begins at 0.
        def.random = [draw](int, int b) mutable { return (draw++) % (b + 1); };
        return dt::LevelEditor(def);
    }
    void WriteLevel(const std::string& name, const StructLevel& l) {
        std::filesystem::create_directories(dir.path() / "Edit");
        ASSERT_TRUE(level::WriteLevelFile(dir.path() / "Edit" / name, l).ok());
    }

    test_support::TempDir dir;
    std::vector<StructLevel> started;
};

// A level whose parts agree: rows of 2 and 1 tubes make up the three tubes in data. Tests break
// one part at a time to get a file that should be refused or repaired.
StructLevel TwoRows() {
    StructLevel l;
    l.no = 12;
    l.typeLevel = TypeLevel::Time;
    l.valueMode = 90;
    l.sortStick = {2, 1};
    l.data = {{{1, 1, 2, 2}}, {{2, 2, 1, 1}}, {{0, 0, 0, 0}}};
    return l;
}

}  // namespace

TEST_F(LevelEditorTest, GenRowFillsEachRowWithItsOwnColour) {
    dt::LevelEditor e = Editor();
    e.rowCount = 3;
    e.screw = 4;
    e.GenRow();
    ASSERT_EQ(e.dataColor.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(e.dataColor[k][0].stick, std::vector<int32_t>(4, k + 1));
    ASSERT_TRUE(e.GenMap().ok());
    // One tube in each of three rows. GenMap passes the level to the start callback, which is why
    // it is found in started.
    EXPECT_EQ(started.back().sortStick, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(started.back().typeLevel, TypeLevel::CreativeLevel);
}

// Save writes what the editor shows after a load (not a record left from
// before it), with the loaded kind and number.
TEST_F(LevelEditorTest, SaveAfterLoadWritesWhatIsShown) {
    WriteLevel("Lv2_12.txt", TwoRows());
    dt::LevelEditor e = Editor();
    ASSERT_TRUE(e.LoadLevelFromFordel("Lv2_12.txt").ok());
    // Neither number is stored under these names: two rows follow from the two entries in
    // sortStick, and four slots from the length of a stick.
    EXPECT_EQ(e.rowCount, 2);
    EXPECT_EQ(e.screw, 4);
    // Rows count from 0, so this selects the second one, and SetCell then works on that row. Cells
    // run from the top down, so cell 3 of 4 is the bottom slot, which the file stores first.
    ASSERT_TRUE(e.ShowColor(1).ok());
    ASSERT_TRUE(e.SetCell(3, 5).ok());  // tube 1 of row 2, bottom slot
    e.fileName = "Lv2_12_edit.txt";
    auto saved = e.SaveLevel();
    ASSERT_TRUE(saved.ok()) << saved.error();
    auto back = level::ReadLevelFile(*saved);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->no, 12);
    EXPECT_EQ(back->typeLevel, TypeLevel::Time);
    EXPECT_EQ(back->sortStick, (std::vector<int32_t>{2, 1}));
    // The first row takes tubes 0 and 1, so the edited tube is number 2 in the file.
    EXPECT_EQ(back->data[2].stick, (std::vector<int32_t>{5, 0, 0, 0}));

    auto ads = e.SaveToPlayableAds();
    ASSERT_TRUE(ads.ok());
    std::ifstream in(*ads);
    const base::Json j = base::Json::parse(in);
    EXPECT_EQ(j["no"], 12);
    EXPECT_EQ(j["data"].size(), 3u);
}

TEST_F(LevelEditorTest, LoadAndSaveRefuseWhatCannotBeRight) {
    StructLevel oneRow = TwoRows();
    oneRow.sortStick.clear();
    WriteLevel("Lv_1.txt", oneRow);
    StructLevel tooMany = TwoRows();
    // The rows now claim 2 + 2 = 4 tubes while data still has three.
    tooMany.sortStick = {2, 2};
    WriteLevel("Lv_2.txt", tooMany);

    dt::LevelEditor e = Editor();
    ASSERT_TRUE(e.LoadLevelFromFordel("Lv_1.txt").ok());
    EXPECT_EQ(e.rowCount, 1);  // no rows stored: one row
    EXPECT_EQ(e.rowTubes[0], 3);
    EXPECT_FALSE(e.LoadLevelFromFordel("Lv_2.txt").ok());  // rows hold 4 of 3 tubes
    EXPECT_EQ(e.fileName, "Lv_1.txt");                     // nothing changed
    // Names that climb out of the level folder, are absolute or have a separator are refused for
    // loading and for saving alike. SaveLevel takes its name from the field, so that is set each
    // time.
    for (const char* bad : {"..", "../x.txt", "/etc/passwd", "a/b.txt"}) {
        EXPECT_FALSE(e.LoadLevelFromFordel(bad).ok()) << bad;
        e.fileName = bad;
        EXPECT_FALSE(e.SaveLevel().ok()) << bad;
    }
    // A new editor is needed here, because e still has the level loaded above and would have
    // something to save.
    dt::LevelEditor empty = Editor();
    empty.fileName = "Lv_9.txt";
    EXPECT_FALSE(empty.SaveLevel().ok());  // nothing built: an empty level
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Edit" / "Lv_9.txt"));
}

TEST_F(LevelEditorTest, NextLevelStepsTheLastRunOfDigits) {
    std::string next;
    // The 2 in "Lv2" stays, since just the last digits are counted up. 99 becomes 100, so the name
    // may grow, and a name without digits is refused.
    ASSERT_TRUE(dt::NextName("Lv2_12.txt", next));
    EXPECT_EQ(next, "Lv2_13.txt");
    ASSERT_TRUE(dt::NextName("Lv_99", next));
    EXPECT_EQ(next, "Lv_100");
    EXPECT_FALSE(dt::NextName("level.txt", next));

    WriteLevel("Lv_12.txt", TwoRows());
    WriteLevel("Lv_13.txt", TwoRows());
    dt::LevelEditor e = Editor();
    ASSERT_TRUE(e.LoadLevelFromFordel("Lv_12.txt").ok());
    // Moving on needs the next file to exist. When it does not, the name stays on the level that
    // is still loaded.
    ASSERT_TRUE(e.NextLevel().ok());
    EXPECT_EQ(e.fileName, "Lv_13.txt");
    EXPECT_FALSE(e.NextLevel().ok());  // no Lv_14
    EXPECT_EQ(e.fileName, "Lv_13.txt");
}

TEST_F(LevelEditorTest, RandomLevelHasEachColourOncePerLayerAndTwoEmptyTubes) {
    dt::LevelEditor e = Editor();
    e.colourCount = 3;
    e.screw = 4;
    ASSERT_TRUE(e.RandomLevel().ok());
    const StructLevel& l = started.back();
    // Three colour tubes and two empty ones make five, with the empty ones at the end.
    ASSERT_EQ(l.data.size(), 5u);
    EXPECT_EQ(l.data[3].stick, std::vector<int32_t>(4, 0));
    EXPECT_EQ(l.data[4].stick, std::vector<int32_t>(4, 0));
    std::map<int32_t, int> counts;
    for (int t = 0; t < 3; ++t)
        for (int32_t id : l.data[static_cast<size_t>(t)].stick)
            ++counts[id];
    // Each of three colours fills four slots, which is all twelve. Comparing the whole map also
    // rules out a 0, so no slot in the first three tubes is empty.
    EXPECT_EQ(counts, (std::map<int32_t, int>{{1, 4}, {2, 4}, {3, 4}}));
}

TEST_F(LevelEditorTest, AdventureMatrixSavesOneNameAndRefusesOtherLengths) {
    dt::AdventureEditor a;
    a.dataDir = dir.path();
    // Two cells far apart are flipped, so the comparison after loading also shows that positions
    // are kept.
    a.SwapCell(3);
    a.SwapCell(125);
    // Save takes the bare name and adds the "Matrix_" prefix and ".txt" itself, while
    // LoadAdventure below wants the full file name.
    auto saved = a.Save("easy");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(*saved, dir.path() / "New" / "Adventure" / "Matrix_easy.txt");
    for (const char* bad : {"", "..", "../x", "a/b"})
        EXPECT_FALSE(a.Save(bad).ok()) << bad;
    // Starts without the flipped cells, so a match with a has to come from the file.
    dt::AdventureEditor b;
    b.dataDir = dir.path();
    ASSERT_TRUE(b.LoadAdventure("Matrix_easy.txt").ok());
    EXPECT_EQ(b.cells, a.cells);
    std::ofstream(dir.path() / "New" / "Adventure" / "short.txt") << "[1, 0, 1]";
    EXPECT_FALSE(b.LoadAdventure("short.txt").ok());
    // The three-entry file is refused before its values reach the editor, so the matrix loaded
    // earlier is still there.
    EXPECT_EQ(b.cells, a.cells);
}
