// The "Developer" window through the game scene: F12 shows it with the level
// and the stored settings, its buttons act, and it leaves with its scene.
#include "devtools/developer_window.h"

#include <gtest/gtest.h>

#include "ads/iaa_table_gui.h"
#include "devtools/editor_window.h"

#include "support/game_session.h"

namespace {

using test_support::LevelJson;

class DeveloperWindowTest : public test_support::GameSessionTest {
  protected:
    engine::DebugPanel& panel() { return session->engine().debugPanel(); }
    std::string Row(const char* label) {
        const engine::DebugWindow* w = panel().FindWindow(gameplay::DeveloperWindow::kTitle);
        const engine::DebugItem* item = w ? w->Find(label) : nullptr;
        return item ? item->value : "<none>";
    }
};

TEST_F(DeveloperWindowTest, F12ShowsTheLevelAndTheStoredSettingsAndButtonsAct) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {1, 1, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}, 0, 7));
    EXPECT_FALSE(panel().shown());
    Run("wait 1\nkey F12");
    ASSERT_TRUE(panel().shown());
    EXPECT_EQ(Row("Level"), "7 (file 7)");
    // The expected text is computed from the live settings, because their number depends on what
    // starting the level has stored.
    EXPECT_EQ(Row("Stored settings"), std::to_string(core::Settings().List().size()));
    Run("wait 0.6");
    EXPECT_EQ(Row("FPS"), "60") << "frames per second of the game's clock";

    // Tubes are listed from the bottom up with 0 for an empty slot. Tapping tube 0 and then tube 2
    // moves the two 2s on top of {1, 2, 2, 0} onto the single 2, which gives {2, 2, 2, 0}.
    auto d = Run("tap 0\ntap 2\nwait 2\ndump");
    EXPECT_EQ(Tube(d[0], 2), (std::vector<int32_t>{2, 2, 2, 0}));
    EXPECT_TRUE(panel().Click(gameplay::DeveloperWindow::kTitle, "Restart level"));
    d = Run("dump");
    EXPECT_EQ(Tube(d[0], 2), (std::vector<int32_t>{2, 0, 0, 0})) << "the level started again";

    EXPECT_TRUE(panel().Click(gameplay::DeveloperWindow::kTitle, "Close"));
    EXPECT_FALSE(panel().shown());
    // The first press opens the window that Close has hidden and the second hides it again, so
    // Close must leave the toggle in step.
    Run("key F12\nkey F12");
    EXPECT_FALSE(panel().shown()) << "F12 toggles";
}

// F10 is the ads table's key: it must not bring the Developer window up.
TEST_F(DeveloperWindowTest, F10LeavesTheDeveloperWindowClosedAndF12OpensOnlyIt) {
    Boot();
    // Adds the ads table to the same panel, so that both keys are live and a mix-up between them
    // would show.
    InAppAdvertising::AddGUI(session->engine(), false);
    const char* dev = gameplay::DeveloperWindow::kTitle;
    Run("key F10");
    EXPECT_FALSE(panel().WindowShown(dev));
    Run("key F12");
    EXPECT_TRUE(panel().WindowShown(dev));
    Run("key F10\nkey F10");
    EXPECT_TRUE(panel().WindowShown(dev)) << "the ads table's key leaves it alone";
    Run("key F12");
    EXPECT_FALSE(panel().WindowShown(dev));
    EXPECT_FALSE(panel().shown()) << "no window open: nothing drawn";
}

TEST_F(DeveloperWindowTest, TheWindowLeavesWithItsScene) {
    Boot();
    EXPECT_NE(panel().FindWindow(gameplay::DeveloperWindow::kTitle), nullptr);
    // The new scene builds nothing, so a Developer window found after the load could only be left
    // over from the old scene. No frame is run in between, so the window must be gone as soon as
    // LoadScene returns.
    session->engine().RegisterScene(5, [](engine::Engine&) {});
    session->engine().LoadScene(5);
    EXPECT_EQ(panel().FindWindow(gameplay::DeveloperWindow::kTitle), nullptr)
        << "no button may call into a scene that is gone";
}

}  // namespace

namespace {

// Finds an item by exact window title and label, or returns null. The pointer leads into the
// panel's own list, so the test looks items up afresh after each click and keeps none.
engine::DebugItem* Item(engine::DebugPanel& p, const char* window, const char* label) {
    for (engine::DebugWindow& w : p.windows()) {
        if (w.title != window)
            continue;
        for (engine::DebugItem& i : w.items) {
            if (i.label == label)
                return &i;
        }
    }
    return nullptr;
}

}  // namespace

// The panel's pages show their own items; Go to level starts the typed
// level through the window; the editor window builds and starts a level.
TEST_F(DeveloperWindowTest, PagesGoToLevelAndTheEditorWorkThroughTheWindow) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {1, 1, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}, 0, 7));
    Run("wait 1\nkey F12");
    const char* dev = gameplay::DeveloperWindow::kTitle;
    ASSERT_NE(Item(panel(), dev, "Go to level"), nullptr);
    EXPECT_FALSE(Item(panel(), dev, "Go to level")->hidden);
    // Items of the other page stay in the window and are marked hidden, so a page change is
    // checked by that flag and not by a missing item.
    EXPECT_TRUE(Item(panel(), dev, "Check colours")->hidden);
    ASSERT_TRUE(panel().Click(dev, "Color page"));
    EXPECT_TRUE(Item(panel(), dev, "Go to level")->hidden);
    EXPECT_FALSE(Item(panel(), dev, "Check colours")->hidden);
    // Goes back to the page that has Go to level, which is used next.
    ASSERT_TRUE(panel().Click(dev, "Level page"));

    engine::DebugWindow& w = panel().Window(dev);
    // Typing fills the field and the click then acts on it. The typed 4 leads to level 3, both in
    // the row and in the saved user data, so the field counts one higher than the stored level.
    ASSERT_TRUE(w.Type("Level number", "4"));
    ASSERT_TRUE(panel().Click(dev, "Go to level"));
    Run("wait 0.5");
    EXPECT_EQ(Row("Level"), "3 (file 3)");
    EXPECT_EQ(UserDataManager::Instance().DataUser().level, 3);

    ASSERT_TRUE(panel().Click(dev, "Level editor"));
    const char* ed = gameplay::EditorWindows::kEditorTitle;
    EXPECT_TRUE(panel().WindowShown(ed));
    engine::DebugWindow& ew = panel().Window(ed);
    ASSERT_TRUE(ew.Type("Rows", "3"));
    ASSERT_TRUE(panel().Click(ed, "Make rows"));
    // Picks the row whose tube the grid shows. Its four slots give the four grid rows checked
    // next.
    ASSERT_TRUE(panel().Click(ed, "Row 1"));
    EXPECT_EQ(ew.grid.cells.size(), 4u) << "one grid row a slot";
    ew.grid.actions[0][0]();  // the top slot of the row's tube: 1 -> 2
    // The window is looked up again, so the check sees the grid as it is after the action has run.
    EXPECT_EQ(panel().Window(ed).grid.cells[0][0], "2");
    ASSERT_TRUE(panel().Click(ed, "Build level"));
    auto d = Run("wait 0.5\ndump");
    // The grid lists slots from the top and the dump from the bottom, so the edited first cell
    // comes out as the last number: {1, 1, 1, 2}.
    EXPECT_EQ(Tube(d[0], 0), (std::vector<int32_t>{1, 1, 1, 2}));
}
