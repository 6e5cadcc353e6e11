#include "engine/bind.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::EngineDef;
using engine::NodeId;

// The owner's whole life: it runs (with its arguments) while the node lives,
// still in the frame the node is asked to go, and never after the node went.
TEST(Bind, RunsWhileTheOwnerLivesAndNeverAfter) {
    Engine e(EngineDef{.loadAssets = false});
    const NodeId owner = e.CreateNode("owner");
    std::string got;
    std::function<void(const std::string&)> onText =
        e.Bind(owner, [&](const std::string& t) { got += t; });
    onText("a");
    EXPECT_EQ(got, "a");

    e.Destroy(owner);
    onText("b");  // destroyed outside a frame: at once
    EXPECT_EQ(got, "a");

    // During a frame the owner stays until the frame ends, as it does for its tasks.
    const NodeId second = e.CreateNode("second");
    std::function<void()> tick = e.Bind(second, [&] { got += "t"; });
    e.tasks().NextFrame(second, [&] {
        e.Destroy(second);
        tick();
    });
    e.Step(0.016f);
    tick();
    EXPECT_EQ(got, "at");

    // A handle of a node that went never reaches the node that takes its slot.
    const NodeId reuse = e.CreateNode("reuse");
    ASSERT_EQ(reuse.index, second.index);
    tick();
    EXPECT_EQ(got, "at");
}

TEST(Bind, DoesNothingOnceTheEngineIsGone) {
    std::function<void()> late;
    int runs = 0;
    auto e = std::make_unique<Engine>(EngineDef{.loadAssets = false});
    const NodeId owner = e->CreateNode("owner");
    e->DontDestroyOnLoad(owner);
    late = e->Bind(owner, [&] { ++runs; });
    const engine::Owner kept = e->OwnerOf(owner);
    e.reset();
    late();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(kept.Alive());
    // The next engine's nodes are not the old one's, whatever their slots.
    Engine next(EngineDef{.loadAssets = false});
    const NodeId n = next.CreateNode("first");
    EXPECT_EQ(n.index, owner.index);
    late();
    EXPECT_EQ(runs, 0);
}

TEST(Bind, ANullOwnerNeverRuns) {
    Engine e(EngineDef{.loadAssets = false});
    int runs = 0;
    auto f = e.Bind(NodeId{}, [&] { ++runs; });
    f();
    EXPECT_EQ(runs, 0);
}

}  // namespace
