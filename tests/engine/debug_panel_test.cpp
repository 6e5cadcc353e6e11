#include "engine/debug_panel.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugPanel, WindowsRowsAndButtonsKeepTheirPlace) {
    engine::DebugPanel panel;
    EXPECT_FALSE(panel.shown());
    engine::DebugWindow& w = panel.Window("Developer");
    w.SetRow("FPS", "60");
    w.SetButton("Close", [&] { panel.SetShown(false); });
    w.SetRow("Level", "3");
    w.SetRow("FPS", "58");  // an update stays in its row
    panel.Window("Ads").SetRow("network", "none");
    ASSERT_EQ(panel.windows().size(), 2u);
    EXPECT_EQ(&panel.Window("Developer"), &panel.windows()[0]) << "found, not added again";
    const auto& items = panel.windows()[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].value, "58");
    EXPECT_EQ(items[1].kind, engine::DebugItem::Kind::Button);
    EXPECT_EQ(items[2].label, "Level");

    panel.Toggle();
    EXPECT_TRUE(panel.shown());
    EXPECT_TRUE(panel.Click("Developer", "Close"));
    EXPECT_FALSE(panel.shown());
    EXPECT_FALSE(panel.Click("Developer", "FPS")) << "a row is no button";
    EXPECT_FALSE(panel.Click("Nowhere", "Close"));

    // A button may remove its own window while it runs.
    panel.Window("Ads").SetButton("Forget", [&] { panel.RemoveWindow("Ads"); });
    EXPECT_TRUE(panel.Click("Ads", "Forget"));
    EXPECT_EQ(panel.FindWindow("Ads"), nullptr);
    EXPECT_EQ(panel.windows().size(), 1u);
}

}  // namespace
