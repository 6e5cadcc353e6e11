/*
 * Checks the engine's scheduler: delayed, next-frame and condition-based tasks, and what cancels
 * them. Each task is given an owner node, and its life is tied to that node, as are tweens started
 * on it. Tests add callbacks that bump counters, advance the engine with Step or Run, and then
 * read the counters, often running well past the due time to show that a cancelled task stays
 * silent.
 */
#include "engine/tasks.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

using engine::Engine;
using engine::EngineDef;
using engine::NodeId;

TEST(Tasks, GameSecondsFollowTheTimeScaleRealSecondsDoNot) {
    Engine e;
    NodeId owner = e.CreateNode("owner");
    int game = 0, real = 0;
    e.tasks().After(owner, 1.0f, [&] { ++game; });
    e.tasks().AfterRealtime(owner, 1.0f, [&] { ++real; });
    // Set after both tasks were added, so the scale applies to waits already under way. Ten steps
    // of 0.1 s give 1.0 real second but 0.5 game seconds, and the game task needs all twenty.
    e.SetTimeScale(0.5f);
    for (int i = 0; i < 10; ++i)
        e.Step(0.1f);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(game, 0);
    EXPECT_NEAR(e.clock().time, 0.5, 1e-5);
    for (int i = 0; i < 10; ++i)
        e.Step(0.1f);
    EXPECT_EQ(game, 1);
    EXPECT_NEAR(e.clock().unscaledTime, 2.0, 1e-5);
}

TEST(Tasks, NextFrameAndZeroDelayNeverRunInTheFrameTheyWereAskedIn) {
    Engine e;
    NodeId owner = e.CreateNode("owner");
    std::vector<uint64_t> frames;
    // Asked for before any step, so it runs in frame 1. The zero-delay task it adds there waits
    // for frame 2, and the third step shows that neither repeats.
    e.tasks().NextFrame(owner, [&] {
        frames.push_back(e.clock().frameCount);
        e.tasks().After(owner, 0.0f, [&] { frames.push_back(e.clock().frameCount); });
    });
    e.Step(0.016f);
    e.Step(0.016f);
    e.Step(0.016f);
    EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2}));
}

TEST(Tasks, WaitForOutsideOperation) {
    Engine e;
    NodeId owner = e.CreateNode("owner");
    auto done = engine::Completion::Make();
    bool ran = false;
    int polls = 0;
    e.tasks().WaitFor(owner, done, [&] { ran = true; });
    // The condition is polled once a frame and holds on the third poll. The run lasts longer than
    // that, so a count still at 3 means polling stopped once it held.
    e.tasks().WaitUntil(
        owner, [&] { return ++polls == 3; }, [] {});
    e.Run(0.5f, 0.1f);
    EXPECT_FALSE(ran);
    EXPECT_EQ(polls, 3);
    done.Complete();
    e.Step(0.1f);
    EXPECT_TRUE(ran);
    EXPECT_EQ(e.tasks().PendingCount(), 0u);
}

TEST(Tasks, DestroyingTheOwnerCancelsItsTasksTweensAndThoseOfItsChildren) {
    Engine e;
    NodeId owner = e.CreateNode("owner");
    NodeId child = e.CreateNode("child", owner);
    NodeId bystander = e.CreateNode("bystander");
    int ran = 0;
    bool tweenDone = false;
    e.tasks().After(owner, 0.5f, [&] { ++ran; });
    e.tasks().After(child, 0.5f, [&] { ++ran; });
    // Adds 10 where the others add 1, so the final sum tells which tasks ran: exactly 10 means the
    // bystander's alone.
    auto kept = e.tasks().After(bystander, 0.5f, [&] { ran += 10; });
    e.tweens().MoveLocalX(child, 5, 0.5f).OnComplete([&] { tweenDone = true; });
    float value = 0;
    e.tweens().Value(owner, 0, 1, 0.5f, [&](float v) { value = v; });
    e.Step(0.1f);
    // The value tween has moved for one step by now. Comparing with this later shows that its
    // setter was not called again, not even to jump to the end value.
    float seen = value;
    e.Destroy(owner);  // between frames nothing walks the tree: destroyed at once
    EXPECT_FALSE(e.IsAlive(owner));
    e.Run(1.0f, 0.1f);
    EXPECT_FALSE(e.IsAlive(child));
    EXPECT_EQ(ran, 10);
    EXPECT_FALSE(tweenDone);
    EXPECT_FLOAT_EQ(value, seen);
    EXPECT_FALSE(e.tasks().IsPending(kept));
}

TEST(Tasks, CancelAndStaleOwner) {
    Engine e;
    NodeId owner = e.CreateNode("owner");
    bool ran = false;
    auto id = e.tasks().After(owner, 0.1f, [&] { ran = true; });
    e.tasks().Cancel(id);
    e.Run(0.5f, 0.1f);
    EXPECT_FALSE(ran);
    e.Destroy(owner);
    e.Step(0.1f);
    // A destroyed owner is refused with a null id instead of getting a task that nothing would
    // cancel.
    auto refused = e.tasks().After(owner, 0.1f, [&] { ran = true; });
    EXPECT_TRUE(refused.IsNull());
}

// CancelOwned walks the owner's own list: cancelling or running a task at its
// head, middle or end must keep that list whole.
TEST(Tasks, CancelOwnedTakesExactlyTheOwnersTasksWhateverWentBefore) {
    Engine e;
    const NodeId a = e.CreateNode("a"), b = e.CreateNode("b");
    std::vector<engine::TaskId> ids;
    int ranA = 0, ranB = 0;
    // Tasks of a and b are added in turn, so neighbours in creation order have different owners
    // and a cancel that strays from a's list would show up in b's count.
    for (int i = 0; i < 5; ++i) {
        ids.push_back(e.tasks().After(a, 10.0f, [&] { ++ranA; }));
        e.tasks().After(b, 10.0f, [&] { ++ranB; });
    }
    e.tasks().Cancel(ids[0]);  // the oldest (the list's end)
    e.tasks().Cancel(ids[4]);  // the newest (its head)
    e.tasks().Cancel(ids[2]);  // the middle
    e.tasks().Cancel(ids[2]);  // twice: nothing more
    const auto soon = e.tasks().NextFrame(a, [&] { ++ranA; });
    e.Step(0.1f);  // runs `soon`: its slot leaves a's list and is reused below
    EXPECT_EQ(ranA, 1);
    EXPECT_FALSE(e.tasks().IsPending(soon));
    const auto reused = e.tasks().After(b, 10.0f, [&] { ++ranB; });
    EXPECT_TRUE(e.tasks().IsPending(reused));
    EXPECT_EQ(e.tasks().CancelOwned(a), 2);  // ids[1] and ids[3]
    EXPECT_EQ(e.tasks().CancelOwned(a), 0);
    EXPECT_TRUE(e.tasks().IsPending(reused));
    // Five tasks of b from the loop plus the reused one.
    EXPECT_EQ(e.tasks().PendingCount(), 6u);
    EXPECT_EQ(e.tasks().CancelOwned(b), 6);
    EXPECT_EQ(e.tasks().PendingCount(), 0u);
    // Runs past the 10 s delay, so any task that outlived its cancel would raise a counter.
    e.Run(20.0f, 1.0f);
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 0);
    // A task that cancels its own owner's others while running.
    int later = 0;
    // Expects 1, not 2: the task that is running no longer counts as pending, so CancelOwned finds
    // just the 5 s one.
    e.tasks().NextFrame(a, [&] { EXPECT_EQ(e.tasks().CancelOwned(a), 1); });
    e.tasks().After(a, 5.0f, [&] { ++later; });
    e.Run(10.0f, 0.5f);
    EXPECT_EQ(later, 0);
}

}  // namespace
