// Layout files: building, binding by name, and the errors that name file and node.
#include "engine/layout.h"

#include "engine/ui/rich_text.h"
#include "widgets_fixture.h"

namespace {

using widgets_test::WidgetsTest;

TEST_F(WidgetsTest, ALayoutBuildsItsTreeWithAnchorsSizesPicturesAndTexts) {
    Build(R"({"name": "Hud", "size": "fill", "children": [
               {"name": "txtLevel", "anchor": [0.5, 1], "position": [0, -80], "size": [400, 60],
                "text": {"text": "Level <size=60>12</size>", "size": 40, "color": "#FFFFFF",
                         "align": "left"}},
               {"name": "fillBar", "anchor": [0, 0], "position": [100, 50], "size": [200, 20],
                "alpha": 0.5, "interactable": false,
                "image": {"picture": "ui/bar", "color": "#FF000080",
                          "fill": {"method": "radial", "origin": 2, "amount": 0.25}}}]})");
    EXPECT_EQ(At("Hud").size, e.camera().CanvasSize());
    EXPECT_EQ(e.AnchoredPosition(N("txtLevel")), (engine::Vec2{0, -80}));
    EXPECT_EQ(At("txtLevel").position, (engine::Vec2{0, 640 - 80}));
    EXPECT_EQ(At("txtLevel").text->align, engine::TextAlign::Left);
    EXPECT_EQ(At("fillBar").position, (engine::Vec2{-360 + 100, -640 + 50}));
    const engine::Image& img = *At("fillBar").image;
    EXPECT_EQ(img.fillMethod, engine::FillMethod::Radial360);
    EXPECT_EQ(img.fillOrigin, 2);
    EXPECT_FLOAT_EQ(img.fillAmount, 0.25f);
    EXPECT_NEAR(img.color.a, 0.5f, 0.01f);
    EXPECT_FALSE(At("fillBar").interactable);
    EXPECT_EQ(ui.roots.size(), 1u);
}

TEST_F(WidgetsTest, EveryBrokenLayoutIsOneErrorNamingTheFileAndTheNode) {
    struct Case {
        const char* name;
        const char* nodes;
        const char* message;
    };
    const Case cases[] = {
        {"missing picture", R"({"name": "btnShop", "image": {"picture": "ui/shopp"}})",
         "layouts/bad.json: node \"btnShop\": names picture \"ui/shopp\", which does not exist"},
        {"missing clip", R"({"name": "PopupShop", "clips": {"in": "popupinn"}})",
         "layouts/bad.json: node \"PopupShop\": names clip \"popupinn\""},
        {"widget naming a missing node",
         R"({"name": "Pages", "widget": {"type": "scroll", "content": "Contnt"}})",
         "layouts/bad.json: node \"Pages\": \"content\" names node \"Contnt\", which the layout "
         "lacks"},
        {"unknown widget", R"({"name": "x", "widget": {"type": "slider"}})",
         "node \"x\": unknown widget type \"slider\""},
        {"bad size", R"({"name": "y", "size": [1]})", "node \"y\": \"size\" must be"},
        {"deep child", R"({"name": "a", "children": [{"name": "b", "image": {"color": "red"}}]})",
         "node \"b\": \"color\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e.layouts().Add("bad", std::string("{\"nodes\": [") + c.nodes + "]}").ok());
        const size_t roots = e.Roots().size();
        auto r = e.layouts().Instantiate(e, "bad");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.message), std::string::npos) << r.error();
        EXPECT_EQ(e.Roots().size(), roots) << "nothing half-built is left";
    }
    ASSERT_TRUE(e.layouts().Add("loop", R"({"nodes": [{"include": "loop"}]})").ok());
    auto loop = e.layouts().Instantiate(e, "loop");
    ASSERT_FALSE(loop.ok());
    EXPECT_NE(loop.error().find("include each other in a circle"), std::string::npos);
    auto absent = e.layouts().Instantiate(e, "no_such_layout");
    ASSERT_FALSE(absent.ok());
    EXPECT_NE(absent.error().find("layouts/no_such_layout"), std::string::npos);
}

TEST_F(WidgetsTest, TheBinderNamesEveryNodeTheCodeExpectsAndTheLayoutLacks) {
    Build(R"({"name": "Splash", "children": [{"name": "textVersion", "text": {}}]})");
    engine::NodeId version, bar, other;
    engine::LayoutBinder b(ui, "the splash");
    b.Node("textVersion", version).Node("fillLoading", bar).Node("Logo", other);
    auto r = b.Finish();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "layouts/test.json: no node \"fillLoading\", \"Logo\" (the splash needs them)");
    EXPECT_EQ(version, N("textVersion"));
}

TEST_F(WidgetsTest, ALayoutIncludesAnotherAndKeepsItsNodesByName) {
    ASSERT_TRUE(
        e.layouts()
            .Add("inner", R"({"nodes": [{"name": "Inner", "children": [{"name": "Deep"}]}]})")
            .ok());
    Build(R"({"name": "Outer", "size": [300, 300], "children": [{"include": "inner"}]})");
    ASSERT_TRUE(N("Deep"));
    EXPECT_EQ(e.Parent(N("Inner")), N("Outer"));
}

TEST(RichText, SizeTagsSplitTheTextIntoRuns) {
    struct Case {
        const char* text;
        const char* plain;
        std::vector<std::pair<std::string, float>> runs;
    };
    const Case cases[] = {
        {"plain", "plain", {{"plain", 40}}},
        {"Level <size=60>12</size>!", "Level 12!", {{"Level ", 40}, {"12", 60}, {"!", 40}}},
        {"<size=50%>a<size=200%>b</size>c</size>", "abc", {{"a", 20}, {"b", 40}, {"c", 20}}},
        {"x <b>y</b> </size> <size=abc>",
         "x <b>y</b> </size> <size=abc>",
         {{"x <b>y</b> </size> <size=abc>", 40}}},
        {"<size=30>open", "open", {{"open", 30}}},
    };
    engine::RichText r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::ParseRichText(c.text, 40, r);
        EXPECT_EQ(r.plain, c.plain);
        ASSERT_EQ(r.runs.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(r.plain.substr(r.runs[i].begin, r.runs[i].end - r.runs[i].begin),
                      c.runs[i].first);
            EXPECT_FLOAT_EQ(r.runs[i].fontSize, c.runs[i].second);
        }
        EXPECT_EQ(engine::StripRichText(c.text), c.plain);
    }
}

}  // namespace
