// Which leading part of the draw list counts as still: only what has been
// drawn the same for StillPrefix::kFrames frames, cut at the first item that
// changed in any way that shows (place, colour, picture, text, fill).
#include "engine/still_prefix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace {

using engine::StillPrefix;

class StillPrefixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            engine::NodeDef d;
            d.position = {10.0f * i, 0};
            d.image = engine::Image{};
            d.image->sprite = "ui/panel";
            nodes[i] = e.CreateNode(d);
        }
        engine::NodeDef t;
        t.text = engine::Text{};
        t.text->text = "Level 12";
        nodes[4] = e.CreateNode(t);
    }
    // The prefix reported after `frames` more frames of the tree as it is.
    int After(int frames) {
        int still = 0;
        for (int i = 0; i < frames; ++i) {
            list.Build(e);
            still = prefix.Update(list);
        }
        return still;
    }

    engine::Engine e{engine::EngineDef{}};
    engine::NodeId nodes[5];
    engine::DrawList list;
    StillPrefix prefix;
};

TEST_F(StillPrefixTest, AListDrawnTheSameForFourFramesIsStillAsAWhole) {
    EXPECT_EQ(After(StillPrefix::kFrames - 1), 0);
    EXPECT_EQ(After(1), 5);
    EXPECT_EQ(After(10), 5);
}

TEST_F(StillPrefixTest, AnyChangeThatShowsCutsThePrefixAtThatItemUntilItHasStoodStill) {
    const std::pair<const char*, std::function<void(engine::Engine&, engine::NodeId)>> changes[] = {
        {"moved", [](engine::Engine& e, engine::NodeId n) { e.Get(n)->position.x += 0.5f; }},
        {"faded", [](engine::Engine& e, engine::NodeId n) { e.Get(n)->image->color.a = 0.5f; }},
        {"picture", [](engine::Engine& e, engine::NodeId n) { e.Get(n)->image->sprite = "ui/bar"; }},
        {"filled",
         [](engine::Engine& e, engine::NodeId n) {
             e.Get(n)->image->fillMethod = engine::FillMethod::Horizontal;
             e.Get(n)->image->fillAmount = 0.4f;
         }},
        {"resized", [](engine::Engine& e, engine::NodeId n) { e.Get(n)->size.y += 1; }},
    };
    After(StillPrefix::kFrames);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change(e, nodes[2]);
        EXPECT_EQ(After(1), 2);
        EXPECT_EQ(After(StillPrefix::kFrames - 2), 2);
        EXPECT_EQ(After(1), 5);
    }
    // A text that says something else.
    e.Get(nodes[4])->text->text = "Level 13";
    EXPECT_EQ(After(1), 4);
    EXPECT_EQ(After(StillPrefix::kFrames - 1), 5);
}

TEST_F(StillPrefixTest, FaintItemsNeverCutThePrefix) {
    // A hidden popup's item (alpha 0) that moves and stays all but invisible.
    e.Get(nodes[3])->image->color.a = 0;
    After(StillPrefix::kFrames);
    e.Get(nodes[3])->position.y += 40;
    e.Get(nodes[3])->image->color.a = 0.001f;
    EXPECT_EQ(After(1), 5);
}

TEST_F(StillPrefixTest, AResetStartsTheCountAgain) {
    After(StillPrefix::kFrames);
    prefix.Reset();
    EXPECT_EQ(After(StillPrefix::kFrames - 1), 0);
    EXPECT_EQ(After(1), 5);
}

}  // namespace
