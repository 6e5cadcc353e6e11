// The layout pass: anchors in the parent's live rectangle, code-set places
// kept relative to their anchors, the window as the canvas roots' parent.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::NodeDef;
using engine::NodeId;
using engine::Vec2;

TEST(LayoutPass, PointAnchorsMoveAndStretchedAnchorsGrowWithTheParent) {
    Engine e;
    const NodeId panel = e.CreateNode(NodeDef{.name = "panel", .size = {400, 300}});
    // A corner button 20 in from the top-right; a bar across the bottom, 10 in from each side.
    const NodeId corner = e.CreateNode(NodeDef{.name = "corner",
                                               .parent = panel,
                                               .position = {170, 120},
                                               .size = {40, 40},
                                               .anchor = {1, 1}});
    const NodeId bar = e.CreateNode(NodeDef{.name = "bar",
                                            .parent = panel,
                                            .position = {0, -130},
                                            .size = {380, 40},
                                            .anchor = {0, 0},
                                            .anchorMax = Vec2{1, 0}});
    EXPECT_EQ(e.AnchoredPosition(corner), (Vec2{-30, -30}));
    EXPECT_EQ(e.OffsetMin(bar), (Vec2{10, 0}));
    EXPECT_EQ(e.OffsetMax(bar), (Vec2{-10, 40}));

    e.SetSize(panel, {600, 500});
    EXPECT_EQ(e.LocalPosition(corner), (Vec2{270, 220}));
    EXPECT_EQ(e.Size(corner), (Vec2{40, 40}));
    EXPECT_EQ(e.Size(bar), (Vec2{580, 40}));
    EXPECT_EQ(e.LocalPosition(bar), (Vec2{0, -230}));
    EXPECT_EQ(e.OffsetMin(bar), (Vec2{10, 0})) << "offsets from the anchors are kept";

    // A size written directly is caught by the pass before the next drawing.
    e.Get(panel)->size = {200, 100};
    e.Step(0.0f);
    EXPECT_EQ(e.LocalPosition(corner), (Vec2{70, 20}));
    EXPECT_EQ(e.Size(bar), (Vec2{180, 40}));
}

TEST(LayoutPass, APlaceSetByCodeStaysRelativeToItsAnchorAndGrandchildrenFollow) {
    Engine e;
    const NodeId panel = e.CreateNode(NodeDef{.name = "panel", .size = {400, 400}});
    const NodeId inner = e.CreateNode(NodeDef{.name = "inner",
                                              .parent = panel,
                                              .size = {400, 400},
                                              .anchor = {0, 0},
                                              .anchorMax = Vec2{1, 1}});
    const NodeId dot =
        e.CreateNode(NodeDef{.name = "dot", .parent = inner, .size = {10, 10}, .anchor = {0, 0}});
    e.SetAnchoredPosition(dot, {25, 35});
    e.SetSize(panel, {1000, 800});
    EXPECT_EQ(e.Size(inner), (Vec2{1000, 800}));
    EXPECT_EQ(e.AnchoredPosition(dot), (Vec2{25, 35}));
    EXPECT_EQ(e.LocalPosition(dot), (Vec2{-500 + 25, -400 + 35}));
    // New anchors leave the node where it is; later changes go through them.
    e.SetAnchors(dot, {1, 1}, {1, 1});
    EXPECT_EQ(e.LocalPosition(dot), (Vec2{-475, -365}));
    e.SetSize(panel, {1100, 800});
    EXPECT_EQ(e.LocalPosition(dot), (Vec2{-475 + 50, -365}));
}

struct Resized : engine::Behaviour {
    int* calls = nullptr;
    Vec2* seen = nullptr;
    NodeId watched;
    void OnScreenResized() override {
        ++*calls;
        *seen = engine().LocalPosition(watched);  // already laid out
    }
};

TEST(LayoutPass, AWindowResizeLaysOutTheCanvasRootsThenTellsTheBehaviours) {
    Engine e;  // 720 x 1280: both canvases 720 x 1280
    const NodeId root = e.CreateNode(
        NodeDef{.name = "ui", .size = {720, 1280}, .anchor = {0, 0}, .anchorMax = Vec2{1, 1}});
    const NodeId close = e.CreateNode(NodeDef{.name = "close",
                                              .parent = root,
                                              .position = {280, 560},
                                              .size = {100, 100},
                                              .anchor = {1, 1}});
    const NodeId board = e.CreateNode(NodeDef{.name = "board",
                                              .size = {720, 1280},
                                              .anchor = {0, 0},
                                              .anchorMax = Vec2{1, 1},
                                              .space = engine::Space::HeightCanvas});
    int calls = 0;
    Vec2 seen;
    auto* r = e.AddBehaviour<Resized>(e.CreateNode("watcher"));
    r->calls = &calls;
    r->seen = &seen;
    r->watched = close;

    e.SetScreenSize(1280, 720);
    // The UI canvas fits 720 x 1280 into the window: 1280 units high, wider.
    const Vec2 canvas = e.camera().CanvasSize();
    EXPECT_FLOAT_EQ(canvas.y, 1280);
    EXPECT_NEAR(canvas.x, 1280 * 1280 / 720.0f, 1e-2);
    EXPECT_NEAR(e.Size(root).x, canvas.x, 1e-2);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(seen.x, canvas.x / 2 - 80, 1e-2);
    // Its close button stays 80 units in from the window's top-right corner.
    const Vec2 px = e.NodeToScreen(close).Apply({0, 0});
    EXPECT_NEAR(px.x, 1280 - 80 * e.camera().CanvasScale(), 0.05);
    EXPECT_NEAR(px.y, 720 - 80 * e.camera().CanvasScale(), 0.05);

    e.SetScreenSize(400, 900);
    // Narrow: 720 units wide, taller than 1280; the height canvas stays 1280 high.
    EXPECT_FLOAT_EQ(e.camera().CanvasSize().x, 720);
    EXPECT_NEAR(e.camera().CanvasSize().y, 1620, 1e-2);
    EXPECT_FLOAT_EQ(e.Size(board).y, 1280);
    EXPECT_NEAR(e.Size(board).x, 400 / 900.0f * 1280, 1e-2);
    EXPECT_EQ(calls, 2);
    e.SetScreenSize(400, 900);
    EXPECT_EQ(calls, 2) << "the same size is no resize";
    e.SetScreenSize(0, 900);
    EXPECT_EQ(e.camera().ScreenWidth(), 400) << "a refused size changes nothing";
}

}  // namespace
