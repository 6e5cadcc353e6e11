#include <gtest/gtest.h>

#include "base/resources.h"
#include "devtools/level_editor.h"
#include "support/game_session.h"
#include "support/temp_dir.h"

namespace {

class EditorPlayTest : public test_support::GameSessionTest {};

}  // namespace

// A level built cell by cell in the editor, saved, read back as a level
// file and played on the headless board to its win.
TEST_F(EditorPlayTest, ALevelBuiltAndSavedInTheEditorIsPlayedToItsWin) {
    test_support::TempDir dir;
    gameplay::devtools::LevelEditorDef def;
    def.dataDir = dir.path();
    gameplay::devtools::LevelEditor e(def);
    e.rowCount = 3;
    e.screw = 4;
    e.GenRow();  // rows of 1, 2 and 3
    ASSERT_TRUE(e.ShowColor(0).ok());
    ASSERT_TRUE(e.SetCell(0, 2).ok());  // the top two slots
    ASSERT_TRUE(e.SetCell(1, 2).ok());
    ASSERT_TRUE(e.ShowColor(1).ok());
    ASSERT_TRUE(e.SetCell(0, 1).ok());
    ASSERT_TRUE(e.SetCell(1, 1).ok());
    ASSERT_TRUE(e.ShowColor(2).ok());
    for (int cell = 0; cell < 4; ++cell)
        ASSERT_TRUE(e.SetCell(cell, 0).ok());
    ASSERT_TRUE(e.GenMap().ok());
    e.fileName = "Lv_7.txt";
    auto saved = e.SaveLevel();
    ASSERT_TRUE(saved.ok()) << saved.error();

    auto text = base::resources::ReadFile(*saved);
    ASSERT_TRUE(text.ok());
    StartLevel(*text);
    const auto d = Run("tap 0\ntap 2\nwait 2\ntap 1\ntap 0\nwait 2\ntap 1\ntap 2\nwait 3\ndump\n");
    ASSERT_FALSE(d.empty());
    EXPECT_TRUE(d.back()["isWinning"]) << d.back().dump();
}
