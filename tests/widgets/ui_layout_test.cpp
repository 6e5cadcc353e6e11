// Named layouts switching anchored positions, sizes and active flags.
#include "widgets/ui_layout.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

class UILayoutTest : public ::testing::Test {
  protected:
    engine::Engine e;
    engine::LayoutInstance ui;
    meta::UILayout* layout = nullptr;

    void SetUp() override {
        meta::AllowUILayoutKey(e.layouts());
        ASSERT_TRUE(e.layouts()
                        .Add("hud", R"({"nodes": [{"name": "Hud", "size": [720, 1280],
            "uiLayout": {"current": "tall", "layouts": [
              {"id": "tall", "rects": [{"node": "btnShop", "anchorPosition": [0, -100]}]},
              {"id": "wide", "rects": [{"node": "btnShop", "anchorPosition": [200, 0]},
                                       {"node": "btnShop", "sizeDelta": [50, 50]},
                                       {"node": "Tip", "active": false}]},
              {"id": "wide", "rects": [{"node": "btnShop", "anchorPosition": [300, 0]},
                                       {"node": "btnShop", "anchorPosition": [310, 0]},
                                       {"node": "Tip", "active": false}]}]},
            "children": [{"name": "btnShop", "anchor": [0.5, 1], "size": [100, 100]},
                         {"name": "Tip"}]}]})")
                        .ok());
        auto r = e.layouts().Instantiate(e, "hud");
        ASSERT_TRUE(r.ok()) << r.error();
        ui = *r;
        ASSERT_TRUE(meta::BindUILayouts(e, ui).ok());
        layout = e.GetBehaviour<meta::UILayout>(ui.Find("Hud"));
        ASSERT_NE(layout, nullptr);
    }
};

TEST_F(UILayoutTest, TheLaterOfTwoSameIdsAppliesItsChangesLastToFirst) {
    EXPECT_EQ(layout->CurrentLayout(), "tall");
    EXPECT_EQ(e.AnchoredPosition(ui.Find("btnShop")), (engine::Vec2{0, -100}));
    layout->SetCurrentLayout("wide");
    EXPECT_EQ(layout->m_CurrentLayout, "wide");
    // The later "wide" wins; within it the first change runs last.
    EXPECT_EQ(e.AnchoredPosition(ui.Find("btnShop")), (engine::Vec2{300, 0}));
    EXPECT_EQ(e.Size(ui.Find("btnShop")), (engine::Vec2{100, 100}));
    EXPECT_FALSE(e.ActiveSelf(ui.Find("Tip")));
}

TEST_F(UILayoutTest, AnUnknownIdChangesNothing) {
    layout->SetUp("WIDE");  // ordinal comparison
    EXPECT_EQ(layout->CurrentLayout(), "tall");
    EXPECT_TRUE(e.ActiveSelf(ui.Find("Tip")));
    meta::UILayout empty;
    empty.SetUp("tall");
    EXPECT_EQ(empty.CurrentLayout(), "");
}

TEST(UILayoutFile, AnElementTheLayoutLacksIsAnErrorNamingFileAndNode) {
    engine::Engine e;
    meta::AllowUILayoutKey(e.layouts());
    ASSERT_TRUE(e.layouts()
                    .Add("bad", R"({"nodes": [{"name": "Hud", "uiLayout": {"layouts": [
                      {"id": "a", "rects": [{"node": "btnMapp", "active": true}]}]}}]})")
                    .ok());
    auto r = e.layouts().Instantiate(e, "bad");
    ASSERT_TRUE(r.ok());
    auto bound = meta::BindUILayouts(e, *r);
    ASSERT_FALSE(bound.ok());
    EXPECT_EQ(bound.error(),
              "layouts/bad.json: node \"Hud\": layout \"a\" names node \"btnMapp\", which the "
              "layout lacks");
}

}  // namespace
