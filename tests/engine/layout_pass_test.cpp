// The layout pass: anchors in the parent's live rectangle, code-set places
// kept relative to their anchors, the window as the canvas roots' parent.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// The frame's pass looks only at nodes handed out writable since the last
// one. The same changes made in a second engine and then laid out by a walk
// of the whole tree (SetSize on every root) must give the same places, to
// the bit: sizes written directly on parents and grandparents, on an
// ancestor and its descendant in one frame, new anchors, a new parent, nodes
// made mid-frame, window resizes, several frames running.
TEST(LayoutPass, TheFramePassLaysOutEveryChangeAsAWholeTreeWalkWould) {
    Engine a, b;  // a: frames; b: the reference walk
    std::vector<NodeId> na, nb;
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const Vec2 anchors[][2] = {{{0.5f, 0.5f}, {0.5f, 0.5f}}, {{0, 0}, {1, 1}}, {{0, 1}, {1, 1}},
                               {{1, 0}, {1, 0}},             {{0, 0}, {0, 1}}};
    const auto make = [&](int parent) {
        const auto& an = anchors[next(5)];
        const Vec2 size{static_cast<float>(50 + next(300)), static_cast<float>(50 + next(300))};
        const Vec2 pos{static_cast<float>(next(100)) - 50, static_cast<float>(next(100)) - 50};
        for (auto [e, ids] : {std::pair{&a, &na}, std::pair{&b, &nb}}) {
            ids->push_back(e->CreateNode(NodeDef{.parent = parent < 0 ? NodeId{} : (*ids)[parent],
                                                 .position = pos,
                                                 .size = size,
                                                 .anchor = an[0],
                                                 .anchorMax = an[1]}));
        }
    };
    make(-1);
    make(-1);
    for (int i = 2; i < 40; ++i)
        make(static_cast<int>(next(static_cast<uint32_t>(i))));
    const auto isBelow = [&](int node, int above) {
        for (NodeId p = na[node]; p; p = a.Parent(p))
            if (p == na[above])
                return true;
        return false;
    };
    for (int frame = 0; frame < 300; ++frame) {
        for (uint32_t k = next(5); k > 0; --k) {
            const int n = static_cast<int>(next(static_cast<uint32_t>(na.size())));
            switch (next(10)) {
                case 0: {
                    const auto& an = anchors[next(5)];
                    a.SetAnchors(na[n], an[0], an[1]);
                    b.SetAnchors(nb[n], an[0], an[1]);
                    break;
                }
                case 1: {
                    const int p = static_cast<int>(next(static_cast<uint32_t>(na.size())));
                    if (isBelow(p, n))
                        break;
                    const bool keepWorld = next(2) == 0;
                    a.SetParent(na[n], na[p], keepWorld);
                    b.SetParent(nb[n], nb[p], keepWorld);
                    break;
                }
                case 2:
                    if (na.size() < 80)
                        make(n);
                    break;
                case 3:
                    if (next(8) == 0) {
                        const int w = 300 + static_cast<int>(next(1000));
                        const int h = 300 + static_cast<int>(next(1000));
                        a.SetScreenSize(w, h);
                        b.SetScreenSize(w, h);
                    }
                    break;
                default: {
                    // (Fractions, so that places are not all whole numbers.)
                    const Vec2 size{20 + static_cast<float>(next(500)) * 0.37f,
                                    20 + static_cast<float>(next(500)) * 0.61f};
                    a.Get(na[n])->size = size;
                    b.Get(nb[n])->size = size;
                }
            }
        }
        a.Step(1.0f / 60.0f);
        for (NodeId r : b.Roots())
            b.SetSize(r, b.Size(r));
        for (size_t i = 0; i < na.size(); ++i) {
            ASSERT_EQ(a.Size(na[i]), b.Size(nb[i])) << "node " << i << ", frame " << frame;
            ASSERT_EQ(a.LocalPosition(na[i]), b.LocalPosition(nb[i]))
                << "node " << i << ", frame " << frame;
        }
    }
}

}  // namespace
