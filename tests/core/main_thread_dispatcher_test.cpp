#include "core/main_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "engine/engine.h"

namespace {

using core::MainThreadDispatcher;

// A dispatcher on a hand-driven real-time clock, ready as after its wake-up.
struct Fixture {
    std::atomic<double> now{100.0};
    MainThreadDispatcher d{[this] { return now.load(); }};
    std::vector<std::string> ran;
    Fixture() { d.SetReady(true); }
    MainThreadDispatcher::Action Log(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
};

TEST(MainThreadDispatcher, BeforeReadyRunsAtOnceOnTheCallersThread) {
    MainThreadDispatcher d([] { return 0.0; });
    std::thread::id ranOn;
    std::thread worker(
        [&] { d.RunOnMainThread([&] { ranOn = std::this_thread::get_id(); }, 5.0); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(ranOn, workerId);
    EXPECT_EQ(d.Pending(), 0u);
}

TEST(MainThreadDispatcher, RunsDueActionsInDueOrderWithArrivalBreakingTies) {
    Fixture f;
    f.d.RunOnMainThread(f.Log("a@1"), 1.0);
    f.d.RunOnMainThread(f.Log("b@0"));
    f.d.RunOnMainThread(f.Log("c@0.5"), 0.5);
    f.d.RunOnMainThread(f.Log("d@0"), 0.0);
    f.d.RunOnMainThread(f.Log("e@1"), 1.0);
    f.d.RunOnMainThread(f.Log("f@0.5"), 0.5);
    EXPECT_TRUE(f.ran.empty()) << "nothing runs before a frame";

    f.d.Update(0.016);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"b@0", "d@0"}));
    f.now = 100.75;  // one late frame runs everything that fell due, in due order
    f.d.Update(0.75);
    f.now = 101.0;
    f.d.Update(0.25);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"b@0", "d@0", "c@0.5", "f@0.5", "a@1", "e@1"}));
    EXPECT_EQ(f.d.Pending(), 0u);
    f.d.Update(0.016);
    EXPECT_EQ(f.ran.size(), 6u) << "an action runs once";
}

TEST(MainThreadDispatcher, KeepsEachThreadsOrderWhenManyThreadsQueueAtOnce) {
    Fixture f;
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    std::vector<std::pair<int, int>> seen;  // touched only by actions, on this thread
    std::atomic<int> started{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++started;
            while (started < kThreads) {
            }
            for (int i = 0; i < kEach; ++i) {
                f.d.RunOnMainThread([&seen, t, i] { seen.emplace_back(t, i); });
            }
        });
    }
    // Frames run while the threads queue.
    std::thread joiner([&] {
        for (auto& th : threads)
            th.join();
        done = true;
    });
    while (!done)
        f.d.Update(0.016);
    joiner.join();
    f.d.Update(0.016);

    ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : seen) {
        ASSERT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t << " out of order";
        ++next[static_cast<size_t>(t)];
    }
}

TEST(MainThreadDispatcher, ActionQueuedByARunningActionWaitsForTheNextFrame) {
    Fixture f;
    int depth = 0;
    std::function<void()> again = [&] {
        ++depth;
        f.d.RunOnMainThread(again);  // would deadlock on a plain mutex, or spin within one frame
    };
    f.d.RunOnMainThread(again);
    f.d.Update(0.016);
    EXPECT_EQ(depth, 1);
    f.d.Update(0.016);
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(f.d.Pending(), 1u);
}

TEST(MainThreadDispatcher, DeferredSlotCountsFrameTimeAndKeepsOnlyTheLatestRequest) {
    Fixture f;
    f.d.RunDeferred(f.Log("first"), 0.3);
    f.d.Update(0.2);
    f.d.RunDeferred(f.Log("second"), 0.3);  // replaces the pending one and restarts the count
    f.now = 200.0;                          // the real-time clock does not drive the slot
    f.d.Update(0.2);
    EXPECT_TRUE(f.ran.empty());
    EXPECT_TRUE(f.d.HasDeferred());
    f.d.Update(0.1);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"second"}));
    EXPECT_FALSE(f.d.HasDeferred());
    f.d.Update(1.0);
    EXPECT_EQ(f.ran.size(), 1u);
}

TEST(MainThreadDispatcher, FailingActionIsLoggedAndTheRestStillRun) {
    Fixture f;
    f.d.RunOnMainThread([] { throw std::runtime_error("boom"); });
    f.d.RunOnMainThread(f.Log("after"));
    base::log::StartCapture();
    f.d.Update(0.016);
    const auto log = base::log::StopCapture();
    EXPECT_EQ(f.ran, (std::vector<std::string>{"after"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, base::LogLevel::Error);
    EXPECT_NE(log[0].text.find("boom"), std::string::npos);
}

// Owner-bound actions: a worker's answer for a scene object that went (or
// whose engine went) is dropped when its turn comes; without a running
// dispatcher it is refused, never run on the caller's thread.
TEST(MainThreadDispatcher, OwnerBoundActionsOfAGoneOwnerAreDropped) {
    Fixture f;
    auto e = std::make_unique<engine::Engine>(engine::EngineDef{.loadAssets = false});
    const engine::NodeId kept = e->CreateNode("kept");
    const engine::NodeId gone = e->CreateNode("gone");
    std::thread worker([&] {
        f.d.RunOnMainThread(e->OwnerOf(kept), f.Log("kept"));
        f.d.RunOnMainThread(e->OwnerOf(gone), f.Log("gone"));
    });
    worker.join();
    f.d.RunDeferred(e->OwnerOf(gone), f.Log("deferred"), 0.0);
    e->Destroy(gone);
    f.d.Update(0.016);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"kept"}));

    // An object going before the node it bound to takes its steps with it.
    f.d.RunOnMainThread(e->OwnerOf(kept), f.Log("its object went"), 0.5);
    f.d.RunDeferred(e->OwnerOf(kept), f.Log("its deferred"), 0.0);
    f.d.RunOnMainThread(f.Log("unowned"));
    f.d.DropOwned(kept);
    EXPECT_EQ(f.d.Pending(), 1u);
    EXPECT_FALSE(f.d.HasDeferred());
    f.now = 101.0;
    f.d.Update(0.016);
    EXPECT_EQ(f.ran, (std::vector<std::string>{"kept", "unowned"}));

    f.d.RunOnMainThread(e->OwnerOf(kept), f.Log("after the engine"));
    e.reset();
    f.d.Update(0.016);
    EXPECT_EQ(f.ran.size(), 2u) << "the engine went: its owners are gone";

    MainThreadDispatcher idle([] { return 0.0; });
    engine::Engine e2(engine::EngineDef{.loadAssets = false});
    EXPECT_FALSE(idle.RunOnMainThread(e2.OwnerOf(e2.CreateNode("n")), f.Log("early")));
    EXPECT_FALSE(f.d.RunOnMainThread(engine::Owner{}, f.Log("no owner")));
    idle.SetReady(true);
    idle.Update(0.016);
    f.d.Update(0.016);
    EXPECT_EQ(f.ran.size(), 2u);
}

}  // namespace
