/*
 * Drives the ad debug table through a DebugWindow: Fill writes cell texts and button actions into
 * the grid, and the first test reads and presses them by row, then column. Actions change the
 * controller's state, so the grid is filled again before it is read. The second test checks how
 * Resize scales and bounds the sizes.
 */
#include "ads/iaa_table_gui.h"

#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace {

class IAATableGUITest : public test_support::AdsFixture {};

TEST_F(IAATableGUITest, TwoNetworksMakeFiveRowsAndTheTimerButtonFollowsTheInterval) {
    Boot();
    Advance(3);
    InAppAdvertising::IAATableGUI gui(*controller);
    engine::DebugWindow w;
    gui.Fill(w);
    ASSERT_EQ(w.grid.cells.size(), 5u);
    EXPECT_EQ(w.grid.cells[1][2], "Inter");
    EXPECT_EQ(w.grid.cells[2][0], "Max");
    EXPECT_EQ(w.grid.cells[3][0], "AdMob");
    EXPECT_EQ(w.grid.cells[4][0], "Ready");
    EXPECT_EQ(gui.tableHeight(), 60.0f * 4);

    w.grid.actions[4][2]();  // "Show" interstitial
    gui.Fill(w);
    EXPECT_EQ(w.grid.cells[4][0], "");  // the timer is closed while the ad is open
    EXPECT_EQ(w.grid.cells[2][2], "SHOWING [1]");
    Advance(1);
    simulation->Close();
    Advance(10.5);
    gui.Fill(w);
    // Only the prefix is compared, so the fraction of a second left on the countdown does not
    // matter.
    EXPECT_EQ(w.grid.cells[4][0].substr(0, 3), "49.");
    w.grid.actions[4][0]();  // the timer button opens it again
    gui.Fill(w);
    EXPECT_EQ(w.grid.cells[4][0], "Ready");
    int done = 0;
    Advance(3);
    controller->ShowInterstitialAds(Count(done), "full_endgame", false);
    EXPECT_EQ(done, 0);  // passed the timer: shown
}

TEST_F(IAATableGUITest, DraggingAndSizeButtonsStayWithinBounds) {
    Boot();
    InAppAdvertising::IAATableGUI gui(*controller);
    // The sizes scale together: 260 is 1.3 times 200, 78 is 1.3 times 60, and the log stays ten
    // cells high.
    gui.Resize(60);
    EXPECT_EQ(gui.cellWidth, 260);
    EXPECT_FLOAT_EQ(gui.cellHeight, 78);
    EXPECT_EQ(gui.textSize, 43);
    EXPECT_FLOAT_EQ(gui.logHeight, 780);
    for (float d : {1e6f, -1e6f, 1e6f}) {
        gui.Resize(d);
        EXPECT_LE(gui.cellWidth, InAppAdvertising::IAATableGUI::kMaxCellWidth);
        EXPECT_GE(gui.cellWidth, InAppAdvertising::IAATableGUI::kMinCellWidth);
        EXPECT_LE(gui.textSize, InAppAdvertising::IAATableGUI::kMaxTextSize);
        EXPECT_LE(gui.cellHeight, InAppAdvertising::IAATableGUI::kMaxCellHeight);
    }
    // The loop ended on 1e6, which left the width at its maximum; NaN must not move it. NaN fails
    // every ordered comparison, so a clamp alone may not stop it.
    gui.Resize(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(gui.cellWidth, InAppAdvertising::IAATableGUI::kMaxCellWidth);
}

}  // namespace
