#include "engine/node.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::EngineDef;
using engine::NodeDef;
using engine::NodeId;
using engine::Vec2;

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}

TEST(Node, SiblingOrderDecidesDrawOrder) {
    Engine e;
    NodeId parent = e.CreateNode("p");
    NodeId a = e.CreateNode("a", parent), b = e.CreateNode("b", parent),
           c = e.CreateNode("c", parent);
    EXPECT_EQ(e.Children(parent), (std::vector<NodeId>{a, b, c}));
    e.SetAsFirstSibling(c);
    EXPECT_EQ(e.Children(parent), (std::vector<NodeId>{c, a, b}));
    e.SetAsLastSibling(c);
    e.SetSiblingIndex(b, 0);
    EXPECT_EQ(e.Children(parent), (std::vector<NodeId>{b, a, c}));
    EXPECT_EQ(e.SiblingIndex(c), 2);
    e.SetSiblingIndex(a, 99);  // clamped
    EXPECT_EQ(e.SiblingIndex(a), 2);

    for (NodeId n : {a, b, c})
        e.Get(n)->image = engine::Image{};
    engine::DrawList list;
    list.Build(e);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].node, b);  // first child drawn first (below)
    EXPECT_EQ(list.items[2].node, a);
}

TEST(Node, ReparentKeepsWorldPlaceOrLocalValues) {
    Engine e;
    NodeId from = e.CreateNode(NodeDef{.name = "from", .position = {100, 50}, .rotation = 90});
    NodeId to = e.CreateNode(NodeDef{.name = "to", .position = {-20, 10}, .scale = {2, 2}});
    NodeId n = e.CreateNode(NodeDef{.name = "n", .parent = from, .position = {10, 0}});
    Vec2 world = e.WorldPosition(n);
    ExpectNear(world, {100, 60});
    EXPECT_NEAR(e.WorldRotation(n), 90, 1e-4);

    e.SetParent(n, to, /*keepWorld=*/true);
    EXPECT_EQ(e.Parent(n), to);
    ExpectNear(e.WorldPosition(n), world);
    ExpectNear(e.LocalPosition(n), {60, 25});
    EXPECT_NEAR(e.WorldRotation(n), 90, 1e-3);
    ExpectNear(e.LocalScale(n), {0.5f, 0.5f});

    e.SetParent(n, from, /*keepWorld=*/false);
    ExpectNear(e.LocalPosition(n), {60, 25});
    EXPECT_EQ(e.Children(to).size(), 0u);

    // A node cannot go under its own descendant.
    base::log::StartCapture();
    e.SetParent(from, n);
    auto lines = base::log::StopCapture();
    EXPECT_EQ(e.Parent(from), NodeId{});
    ASSERT_FALSE(lines.empty());
}

TEST(Node, WorldLocalConversionsRoundTrip) {
    Engine e;
    NodeId p =
        e.CreateNode(NodeDef{.name = "p", .position = {5, 5}, .rotation = 30, .scale = {2, 3}});
    NodeId c = e.CreateNode(NodeDef{.name = "c", .parent = p, .position = {1, 2}, .rotation = -10});
    Vec2 w = e.LocalToWorld(c, {3, 4});
    ExpectNear(e.WorldToLocal(c, w), {3, 4});
    e.SetWorldPosition(c, {0, 0});
    ExpectNear(e.WorldPosition(c), {0, 0});
}

TEST(Node, AnchoredPositionIsRelativeToTheParentAnchor) {
    Engine e;
    NodeId panel = e.CreateNode(NodeDef{.name = "panel", .size = {400, 200}});
    NodeId corner = e.CreateNode(NodeDef{.name = "c", .parent = panel, .anchor = {1, 1}});
    e.SetAnchoredPosition(corner, {-10, -10});
    ExpectNear(e.LocalPosition(corner), {190, 90});
    ExpectNear(e.AnchoredPosition(corner), {-10, -10});
}

TEST(Node, StaleHandlesAreDetectedLoggedAndIgnored) {
    Engine e;
    NodeId n = e.CreateNode("n");
    e.Destroy(n);
    NodeId reused = e.CreateNode("reused");  // takes the freed slot
    EXPECT_EQ(reused.index, n.index);
    base::log::StartCapture();
    e.SetLocalPosition(n, {1, 1});
    e.SetActive(n, false);
    auto lines = base::log::StopCapture();
    EXPECT_FALSE(e.IsAlive(n));
    ExpectNear(e.LocalPosition(reused), {0, 0});
    EXPECT_TRUE(e.ActiveSelf(reused));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("IsAlive"), std::string::npos);
}

TEST(Node, ActiveInHierarchyFollowsAncestors) {
    Engine e;
    NodeId root = e.CreateNode("root");
    NodeId child = e.CreateNode("child", root);
    e.SetActive(root, false);
    EXPECT_TRUE(e.ActiveSelf(child));
    EXPECT_FALSE(e.ActiveInHierarchy(child));
    e.SetActive(root, true);
    EXPECT_TRUE(e.ActiveInHierarchy(child));
    EXPECT_EQ(e.FindChild(root, "child"), child);
    EXPECT_EQ(e.FindNode("child"), child);
    EXPECT_TRUE(e.FindChild(root, "child/none").IsNull());
}

}  // namespace

namespace {

TEST(DrawList, GroupAlphaMultipliesAndMasksClipDescendants) {
    engine::Engine e;  // 720 x 1280: canvas units are pixels, origin at the centre
    NodeId panel = e.CreateNode(
        engine::NodeDef{.name = "panel", .size = {200, 100}, .image = engine::Image{}});
    e.Get(panel)->alpha = 0.5f;
    e.Get(panel)->image->mask = true;
    NodeId child = e.CreateNode(engine::NodeDef{
        .name = "child", .parent = panel, .position = {10, 0}, .image = engine::Image{}});
    e.Get(child)->image->color.a = 0.8f;
    NodeId world = e.CreateNode(engine::NodeDef{
        .name = "bg", .size = {1, 1}, .space = engine::Space::World, .image = engine::Image{}});
    e.SetActive(world, true);
    engine::DrawList list;
    list.Build(e);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].node, world);  // world roots are drawn below the canvas
    EXPECT_FALSE(list.items[1].clipped);
    EXPECT_FLOAT_EQ(list.items[1].color.a, 0.5f);
    const engine::DrawItem& c = list.items[2];
    EXPECT_FLOAT_EQ(c.color.a, 0.4f);
    ASSERT_TRUE(c.clipped);
    EXPECT_EQ(c.mask, panel);
    EXPECT_TRUE(list.items[1].mask.IsNull()) << "a mask does not cut its own picture";
    EXPECT_FLOAT_EQ(c.clip.x0, 260.0f);
    EXPECT_FLOAT_EQ(c.clip.y1, 690.0f);
    EXPECT_FLOAT_EQ(c.toScreen.Apply({0, 0}).x, 370.0f);
}

}  // namespace
