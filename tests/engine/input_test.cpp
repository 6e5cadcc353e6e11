#include "engine/input.h"

#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::NodeDef;
using engine::NodeId;
using engine::PointerEvent;
using engine::Vec2;

struct TapTarget : engine::BehaviourOf<TapTarget> {
    std::vector<std::string>* log = nullptr;
    std::string label;
    bool WantsPointer() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { log->push_back(label + ":down"); }
    void OnPointerUp(const PointerEvent&) override { log->push_back(label + ":up"); }
    void OnPointerClick(const PointerEvent&) override { log->push_back(label + ":click"); }
    void OnBeginDrag(const PointerEvent&) override { log->push_back(label + ":begin"); }
    void OnDrag(const PointerEvent&) override { log->push_back(label + ":drag"); }
    void OnEndDrag(const PointerEvent&) override { log->push_back(label + ":end"); }
};

class InputTest : public ::testing::Test {
  protected:
    // 720 x 1280 screen: the canvas maps 1:1 to pixels, origin at the centre.
    Engine e;
    std::vector<std::string> log;
    Vec2 centre{360, 640};

    NodeId MakeButton(const std::string& label, Vec2 pos, NodeId parent = {}) {
        NodeId n = e.CreateNode(
            NodeDef{.name = label, .parent = parent, .position = pos, .image = engine::Image{}});
        TapTarget* b = e.AddBehaviour<TapTarget>(n);
        b->log = &log;
        b->label = label;
        return n;
    }
};

TEST_F(InputTest, TapReachesTheTopmostImageAndBubblesToItsHandler) {
    MakeButton("below", {0, 0});
    NodeId above = MakeButton("above", {30, 0});
    // A plain image child of "above" (no handler): the tap bubbles up to "above".
    e.CreateNode(
        NodeDef{.name = "icon", .parent = above, .size = {20, 20}, .image = engine::Image{}});
    e.PostTap(centre + Vec2{30, 0});
    e.Step(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"above:down", "above:up", "above:click"}));
    log.clear();
    e.PostTap(centre + Vec2{-40, 0});  // only "below" is there
    e.Step(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"below:down", "below:up", "below:click"}));
}

TEST_F(InputTest, BlockerAndNonInteractableStopTaps) {
    NodeId button = MakeButton("b", {0, 0});
    NodeId blocker = e.CreateNode(
        NodeDef{.name = "blocker", .size = e.camera().CanvasSize(), .image = engine::Image{}});
    e.PostTap(centre);
    e.Step(0.016f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e.HitTest(centre), blocker);

    e.SetActive(blocker, false);
    e.Get(button)->interactable = false;
    e.PostTap(centre);
    e.Step(0.016f);
    EXPECT_TRUE(log.empty());

    e.Get(button)->interactable = true;
    e.Get(button)->image->raycastTarget = false;  // no longer takes taps at all
    e.PostTap(centre);
    e.Step(0.016f);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(e.HitTest(centre).IsNull());
}

TEST_F(InputTest, MaskClipsTapsOnItsChildren) {
    NodeId mask =
        e.CreateNode(NodeDef{.name = "mask", .size = {100, 100}, .image = engine::Image{}});
    e.Get(mask)->image->mask = true;
    e.Get(mask)->image->raycastTarget = false;
    MakeButton("inside", {120, 0}, mask);  // outside the mask's rectangle
    e.PostTap(centre + Vec2{120, 0});
    e.Step(0.016f);
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, DragBeyondThresholdSuppressesClick) {
    MakeButton("s", {0, 0});
    e.PostPointerDown(centre);
    e.PostPointerMove(centre + Vec2{3, 0});  // below the threshold
    e.PostPointerMove(centre + Vec2{30, 0});
    e.PostPointerMove(centre + Vec2{40, 0});
    e.PostPointerUp(centre + Vec2{40, 0});
    e.Step(0.016f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"s:down", "s:begin", "s:drag", "s:drag", "s:up", "s:end"}));
}

TEST_F(InputTest, KeysAreReadForTheFrameTheyChanged) {
    e.PostKey(engine::key::kEscape, true);
    e.Step(0.016f);
    EXPECT_TRUE(e.GetKeyDown(engine::key::kEscape));
    EXPECT_TRUE(e.GetKey(engine::key::kEscape));
    e.Step(0.016f);
    EXPECT_FALSE(e.GetKeyDown(engine::key::kEscape));
    EXPECT_TRUE(e.GetKey(engine::key::kEscape));
    e.PostKey(engine::key::kEscape, false);
    e.Step(0.016f);
    EXPECT_TRUE(e.GetKeyUp(engine::key::kEscape));
    EXPECT_FALSE(e.GetKey(engine::key::kEscape));
}

}  // namespace

namespace {

TEST(Button, ClickRunsTheActionAndTapOnNodeHitsItsCentre) {
    engine::Engine e;
    engine::NodeId n = e.CreateNode(engine::NodeDef{
        .name = "btn", .position = {100, -200}, .size = {80, 40}, .image = engine::Image{}});
    auto* b = e.AddBehaviour<engine::Button>(n);
    int clicked = 0;
    b->onClick = [&] { ++clicked; };
    e.PostTapOn(n);
    e.Step(0.016f);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(b->clicks, 1);
}

TEST(Sprites, NativeSizeComesFromTheCatalogue) {
    engine::Engine e;
    engine::NodeId n =
        e.CreateNode(engine::NodeDef{.name = "lid", .image = engine::Image{.sprite = "lid_3"}});
    EXPECT_FALSE(e.SetNativeSize(n));
    ASSERT_TRUE(e.sprites().LoadJson(R"({"sprites": {"lid_3": [120, 44]}})").ok());
    EXPECT_TRUE(e.SetNativeSize(n));
    EXPECT_EQ(e.Size(n), (engine::Vec2{120, 44}));
}

}  // namespace
