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
        // The schema: keys and values the engine does not know are errors, not defaults.
        {"misspelt key", R"({"name": "btnShop", "anchr": [1, 1]})",
         "layouts/bad.json: node \"btnShop\": unknown key \"anchr\" (did you mean \"anchor\"?)"},
        {"unknown key", R"({"name": "a", "flavour": 1})",
         "node \"a\": unknown key \"flavour\" (known: name, include"},
        {"image key", R"({"name": "a", "image": {"colour": "#FFFFFF"}})",
         "node \"a\": \"image\" has no key \"colour\" (did you mean \"color\"?)"},
        {"text key", R"({"name": "a", "text": {"font": 3}})", "\"text\" has no key \"font\""},
        {"fill key", R"({"name": "a", "image": {"fill": {"methd": "radial"}}})",
         "\"fill\" has no key \"methd\""},
        {"widget key", R"({"name": "b", "widget": {"type": "button", "sond": ""}})",
         "node \"b\": \"button widget\" has no key \"sond\" (did you mean \"sound\"?)"},
        {"unknown preset", R"({"name": "a", "anchor": "topright"})",
         "node \"a\": unknown anchor preset \"topright\" (full, top, bottom"},
        {"align value", R"({"name": "a", "text": {"align": "centre"}})",
         "\"align\" must be left, center or right, not \"centre\""},
        {"space value", R"({"name": "a", "space": "screen"})",
         "\"space\" must be canvas, heightCanvas or world, not \"screen\""},
        {"space below a root", R"({"name": "a", "children": [{"name": "b", "space": "world"}]})",
         "node \"b\": \"space\" is for roots only"},
        {"fill method", R"({"name": "a", "image": {"fill": {"method": "diagonal"}}})",
         "fill \"method\" must be horizontal, vertical or radial, not \"diagonal\""},
        {"anchor out of range", R"({"name": "a", "anchor": [1.5, 0]})",
         "anchors are fractions of the parent, 0..1 each"},
        {"anchors crossed", R"({"name": "a", "anchorMin": [1, 0], "anchorMax": [0, 1]})",
         "\"anchorMin\" must not be beyond \"anchorMax\""},
        {"half a pair", R"({"name": "a", "anchorMin": [0, 0]})", "come together"},
        {"anchor and a pair", R"({"name": "a", "anchor": [0, 0], "anchorMax": [1, 1]})",
         "not both"},
        {"fill with an anchor", R"({"name": "a", "size": "fill", "anchor": [0.5, 1]})",
         "\"size\": \"fill\" stretches over the whole parent"},
        {"offsets with a size", R"({"name": "a", "offsetMin": [0, 0], "size": [10, 10]})",
         "not both"},
        {"wrong type", R"({"name": "a", "active": "yes"})", "\"active\" must be true or false"},
        {"include with more", R"({"include": "hud", "name": "x"})",
         "an include takes no other key"},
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

TEST_F(WidgetsTest, PresetsOffsetsAndFillFollowTheParentsLiveRectangle) {
    Build(R"({"name": "Screen", "anchor": "full", "children": [
               {"name": "topBar", "anchor": "top", "position": [0, -60], "size": [-40, 120]},
               {"name": "close", "anchor": "topRight", "position": [-80, -80], "size": [100, 100]},
               {"name": "panel", "anchorMin": [0.25, 0], "anchorMax": [0.75, 0.5],
                "offsetMin": [10, 20], "offsetMax": [-10, -20]},
               {"name": "shade", "size": "fill"}]})");
    EXPECT_EQ(At("Screen").size, (engine::Vec2{720, 1280}));
    EXPECT_EQ(At("topBar").size, (engine::Vec2{680, 120}));
    EXPECT_EQ(At("topBar").position, (engine::Vec2{0, 580}));
    EXPECT_EQ(At("close").position, (engine::Vec2{280, 560}));
    EXPECT_EQ(At("panel").size, (engine::Vec2{340, 600}));
    EXPECT_EQ(At("panel").position, (engine::Vec2{0, -320}));
    // A wider window: the bar and the shade stretch, the button keeps its corner.
    e.SetScreenSize(1280, 720);
    const engine::Vec2 c = e.camera().CanvasSize();
    EXPECT_NEAR(At("topBar").size.x, c.x - 40, 1e-2);
    EXPECT_NEAR(At("close").position.x, c.x / 2 - 80, 1e-2);
    EXPECT_NEAR(At("close").position.y, c.y / 2 - 80, 1e-2);
    EXPECT_NEAR(At("shade").size.x, c.x, 1e-2);
    EXPECT_EQ(e.OffsetMin(N("panel")), (engine::Vec2{10, 20}));
}

TEST_F(WidgetsTest, AKeyForCodeIsAcceptedOnceRegistered) {
    ASSERT_TRUE(e.layouts().Add("extra", R"({"nodes": [{"name": "a", "shopRow": 3}]})").ok());
    auto refused = e.layouts().Instantiate(e, "extra");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("unknown key \"shopRow\""), std::string::npos);
    e.layouts().AllowKey("shopRow");
    auto built = e.layouts().Instantiate(e, "extra");
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ((*built->Json("a"))["shopRow"], 3);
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
