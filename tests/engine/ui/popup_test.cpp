// The popup pattern, group fades and grid layouts.
#include "engine/ui/popup.h"

#include "engine/ui/grid_layout.h"
#include "engine/ui/group_fade.h"
#include "widgets_fixture.h"

namespace {

using engine::Popup;
using widgets_test::WidgetsTest;

class PopupTest : public WidgetsTest {
  protected:
    Popup* p = nullptr;
    std::vector<bool> blocks;
    void SetUp() override {
        Build(R"({"name": "objBlockRaycast", "active": false, "size": [8000, 8000], "image": {}},
                 {"name": "PopupSetting", "active": false, "size": [500, 500],
                  "image": {"picture": "ui/panel"}, "clips": {"in": "popupin", "out": "popupout"},
                  "widget": {"type": "popup", "blocker": "objBlockRaycast"}})");
        p = W<Popup>("PopupSetting");
        ASSERT_NE(p, nullptr);
    }
    bool Blocked() { return e.ActiveSelf(N("objBlockRaycast")); }
};

TEST_F(PopupTest, OpenAndCloseBlockInputOnlyWhileTheirClipsPlay) {
    p->Open();
    EXPECT_TRUE(p->shown());
    EXPECT_TRUE(Blocked());
    EXPECT_TRUE(e.IsPlayingClip(N("PopupSetting"), "popupin"));
    e.Run(0.35f);
    EXPECT_FALSE(Blocked()) << "EndIn at the end of popupin";
    EXPECT_TRUE(p->shown());
    p->Close();
    EXPECT_EQ(audio().CountPlayed("sfx/button"), 1);
    EXPECT_TRUE(Blocked());
    e.Run(0.25f);
    EXPECT_FALSE(p->shown()) << "Deactive at the end of popupout";
    EXPECT_FALSE(Blocked());
}

TEST_F(PopupTest, CloseIntantHidesAtOnceAndLetsGoOfTheBlocker) {
    p->blockInput = [&](bool b) { blocks.push_back(b); };  // the play controller's blocker
    p->Open();
    e.Run(0.1f);
    p->CloseIntant();
    EXPECT_FALSE(p->shown());
    EXPECT_EQ(blocks, (std::vector<bool>{true, false}));
    e.Run(0.5f);
    EXPECT_EQ(blocks.size(), 2u) << "the stopped clip sends no EndIn";
    EXPECT_FALSE(Blocked()) << "the bound blocker replaces the node";
}

TEST_F(WidgetsTest, AGroupFadeShowsOrHidesTheWholeSubtreeAndIgnoresTapsOnTheWayOut) {
    Build(R"({"name": "Panel", "active": false, "image": {},
              "children": [{"name": "Icon", "image": {}}]})");
    engine::FadeInGroup(e, N("Panel"), 0.2f);
    EXPECT_TRUE(e.ActiveSelf(N("Panel")));
    EXPECT_FLOAT_EQ(At("Panel").alpha, 0.0f);
    e.Run(0.25f);
    EXPECT_FLOAT_EQ(At("Panel").alpha, 1.0f);
    engine::FadeOutGroup(e, N("Panel"), 0.2f);
    EXPECT_FALSE(At("Panel").interactable);
    e.Run(0.25f);
    EXPECT_FALSE(e.ActiveSelf(N("Panel")));
    EXPECT_FLOAT_EQ(At("Panel").alpha, 1.0f);
    EXPECT_TRUE(At("Panel").interactable);
}

TEST_F(WidgetsTest, AGridPlacesActiveChildrenRowByRowAndFollowsChanges) {
    Build(R"({"name": "Grid", "size": [400, 600],
              "widget": {"type": "grid", "cell": [100, 80], "spacing": [20, 10], "columns": 3},
              "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "d"},
                           {"name": "e", "active": false}]})");
    // Block of 3 columns: 340 wide, centred; rows from the top (300).
    EXPECT_EQ(At("a").position, (engine::Vec2{-120, 260}));
    EXPECT_EQ(At("c").position, (engine::Vec2{120, 260}));
    EXPECT_EQ(At("d").position, (engine::Vec2{-120, 170}));
    EXPECT_EQ(At("a").size, (engine::Vec2{100, 80}));
    EXPECT_FLOAT_EQ(W<engine::GridLayout>("Grid")->contentHeight(), 170.0f);
    e.SetActive(N("e"), true);
    e.SetActive(N("a"), false);
    e.Step(0.016f);
    EXPECT_EQ(At("b").position, (engine::Vec2{-120, 260}));
    EXPECT_EQ(At("d").position, (engine::Vec2{120, 260}));
    EXPECT_EQ(At("e").position, (engine::Vec2{-120, 170}));
}

}  // namespace
