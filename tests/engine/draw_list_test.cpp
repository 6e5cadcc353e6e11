// The draw list copies the items of subtrees that did not change since its
// last build. Kept from frame to frame, it must give exactly the items a
// list built afresh (which walks the whole tree) gives, whatever changed:
// places, scales, alphas, colours, texts, masks, active flags, sibling
// order, new parents, new and destroyed nodes, the camera, the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace {

using engine::DrawItem;
using engine::Engine;
using engine::NodeDef;
using engine::NodeId;
using engine::Vec2;

void ExpectSameItems(const engine::DrawList& kept, const engine::DrawList& fresh, int frame) {
    ASSERT_EQ(kept.items.size(), fresh.items.size()) << "frame " << frame;
    for (size_t i = 0; i < kept.items.size(); ++i) {
        const DrawItem& a = kept.items[i];
        const DrawItem& b = fresh.items[i];
        const auto at = [&] { return testing::Message() << "item " << i << ", frame " << frame; };
        ASSERT_EQ(a.kind, b.kind) << at();
        ASSERT_EQ(a.node, b.node) << at();
        ASSERT_EQ(a.image, b.image) << at();
        ASSERT_EQ(a.text, b.text) << at();
        ASSERT_EQ(a.sprite, b.sprite) << at();
        ASSERT_EQ(a.size, b.size) << at();
        ASSERT_EQ(a.color.a, b.color.a) << at();
        ASSERT_EQ(a.color.r, b.color.r) << at();
        ASSERT_EQ(a.clipped, b.clipped) << at();
        ASSERT_EQ(a.mask, b.mask) << at();
        ASSERT_EQ(a.content, b.content) << at();
        if (a.clipped) {
            ASSERT_EQ(a.clip.x0, b.clip.x0) << at();
            ASSERT_EQ(a.clip.y1, b.clip.y1) << at();
        }
        const engine::Affine& m = a.toScreen;
        const engine::Affine& n = b.toScreen;
        ASSERT_TRUE(m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx &&
                    m.ty == n.ty)
            << at();
    }
}

TEST(DrawList, AListKeptAcrossFramesDrawsWhatAFreshOneDraws) {
    Engine e;
    auto* renderer = static_cast<engine::NullRenderer*>(&e.renderer());
    renderer->buildDrawList = true;  // the engine's own list, kept frame to frame
    std::vector<NodeId> nodes;
    uint32_t seed = 11;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const auto alive = [&](uint32_t i) { return e.IsAlive(nodes[i]); };
    const auto make = [&](NodeId parent) {
        NodeDef d{.parent = parent,
                  .position = {static_cast<float>(next(200)) - 100, static_cast<float>(next(200))},
                  .size = {static_cast<float>(10 + next(200)), static_cast<float>(10 + next(200))},
                  .space = next(4) == 0 ? engine::Space::World : engine::Space::Canvas};
        if (next(3) != 0)
            d.image = engine::Image{.color = {1, 1, 1, 1}, .mask = next(6) == 0};
        if (next(4) == 0)
            d.text = engine::Text{.text = "t"};
        nodes.push_back(e.CreateNode(d));
    };
    for (int i = 0; i < 60; ++i)
        make(i < 3 ? NodeId{} : nodes[next(static_cast<uint32_t>(i))]);
    for (int frame = 0; frame < 400; ++frame) {
        for (uint32_t k = next(4); k > 0; --k) {
            const uint32_t i = next(static_cast<uint32_t>(nodes.size()));
            if (!alive(i))
                continue;
            engine::Node& n = *e.Get(nodes[i]);
            switch (next(12)) {
                case 0:
                    n.position.x += 1.5f;
                    break;
                case 1:
                    n.scale = {0.5f + static_cast<float>(next(10)) * 0.1f, 1};
                    break;
                case 2:
                    n.alpha = static_cast<float>(next(5)) * 0.25f;
                    break;
                case 3:
                    if (n.image)
                        n.image->color.r = static_cast<float>(next(4)) / 3;
                    break;
                case 4:
                    if (n.text)
                        n.text->text += "x";
                    break;
                case 5:
                    e.SetActive(nodes[i], !n.activeSelf());
                    break;
                case 6:
                    e.SetSiblingIndex(nodes[i], 0);
                    break;
                case 7: {
                    const uint32_t p = next(static_cast<uint32_t>(nodes.size()));
                    bool below = !alive(p);
                    for (NodeId q = nodes[p]; !below && q; q = e.Parent(q))
                        below = q == nodes[i];
                    if (!below)
                        e.SetParent(nodes[i], nodes[p], next(2) == 0);
                    break;
                }
                case 8:
                    if (nodes.size() < 120)
                        make(nodes[i]);
                    break;
                case 9:
                    if (next(3) == 0)
                        e.Destroy(nodes[i]);
                    break;
                case 10:
                    if (n.image)
                        n.image->mask = !n.image->mask;
                    break;
                default:
                    // Nothing in the tree changes, yet a world root moves on screen.
                    e.camera().position = {static_cast<float>(next(5)), 0};
                    if (next(10) == 0)
                        e.SetScreenSize(400 + static_cast<int>(next(400)), 900);
            }
        }
        e.Step(1.0f / 60.0f);
        engine::DrawList fresh;
        fresh.Build(e);
        ExpectSameItems(renderer->drawList, fresh, frame);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
