#include "core/main_thread_dispatcher_object.h"

#include <atomic>

#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"

namespace core {

namespace {
engine::BehaviourId g_dispatcher;
std::atomic<double> g_now{0.0};
}  // namespace

void MainThreadDispatcherObject::Awake() {
    if (engine().GetBehaviour(g_dispatcher) != nullptr) {
        engine().Destroy(node());
        return;
    }
    g_dispatcher = id();
    registered_ = true;
    engine().DontDestroyOnLoad(node());
    // The engine's real-time clock, read through a copy the object keeps
    // fresh each frame, so a worker never reaches into an engine that went.
    g_now.store(engine().clock().realtimeSinceStartup);
    core::MainThreadDispatcher::Instance().SetClock([] { return g_now.load(); });
    core::MainThreadDispatcher::Instance().SetReady(true);
}

void MainThreadDispatcherObject::Update(float) {
    if (!registered_)
        return;
    g_now.store(engine().clock().realtimeSinceStartup);
    core::MainThreadDispatcher::Instance().Update(engine().clock().unscaledDeltaTime);
    // Writes the store could not take (a lock, a full disk) are retried from
    // the frame loop, so no thread is needed.
    core::Settings().RetryPending();
}

void MainThreadDispatcherObject::OnDestroy() {
    if (!registered_)
        return;
    // Without the object nothing would run the queue: actions run at once again.
    core::MainThreadDispatcher::Instance().SetReady(false);
    g_dispatcher = {};
}

void EnsureMainThreadDispatcher(engine::Engine& e) {
    if (e.GetBehaviour(g_dispatcher) != nullptr ||
        e.FindObjectOfType<MainThreadDispatcherObject>(true))
        return;
    engine::NodeId n = e.CreateNode("MainThreadDispatcher");
    e.AddBehaviour<MainThreadDispatcherObject>(n);
}

}  // namespace core
