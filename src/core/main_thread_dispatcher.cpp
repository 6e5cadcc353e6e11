#include "core/main_thread_dispatcher.h"

#include <chrono>
#include <exception>

#include "base/log.h"

namespace core {
namespace {

MainThreadDispatcher::Clock SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

// A failing action must not take the rest of the frame's queue with it.
void RunGuarded(const MainThreadDispatcher::Action& action) {
    try {
        action();
    } catch (const std::exception& e) {
        base::log::Error("MainThreadDispatcher: a queued action failed: {}", e.what());
    } catch (...) {
        base::log::Error("MainThreadDispatcher: a queued action failed");
    }
}

}  // namespace

MainThreadDispatcher::MainThreadDispatcher() : MainThreadDispatcher(SteadyClock()) {}

MainThreadDispatcher::MainThreadDispatcher(Clock clock) : clock_(std::move(clock)) {}

void MainThreadDispatcher::SetClock(Clock clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

double MainThreadDispatcher::Now() const {
    std::lock_guard lock(mutex_);
    return clock_();
}

bool MainThreadDispatcher::Queue(Action action, double delaySeconds, engine::NodeId owner) {
    std::lock_guard lock(mutex_);
    if (!ready_ || !action)
        return false;
    queue_.emplace(Key{clock_() + delaySeconds, nextArrival_++}, Entry{std::move(action), owner});
    return true;
}

bool MainThreadDispatcher::TryRunOnMainThread(Action action, double delaySeconds) {
    return Queue(std::move(action), delaySeconds, {});
}

namespace {
bool HasOwner(const engine::Owner& owner) {
    if (owner.IsNull())
        base::log::Warning(
            "MainThreadDispatcher: an owner-bound action without an owner was dropped; pass the "
            "node of the object it serves");
    return !owner.IsNull();
}
}  // namespace

bool MainThreadDispatcher::RunOnMainThread(const engine::Owner& owner, Action action,
                                           double delaySeconds) {
    if (!HasOwner(owner) || !action)
        return false;
    return Queue(engine::Bind(owner, std::move(action)), delaySeconds, owner.node());
}

void MainThreadDispatcher::RunDeferred(const engine::Owner& owner, Action action, double seconds) {
    if (!HasOwner(owner) || !action)
        return;
    std::lock_guard lock(mutex_);
    RunDeferred(engine::Bind(owner, std::move(action)), seconds);
    deferredOwner_ = owner.node();
}

void MainThreadDispatcher::DropOwned(engine::NodeId owner) {
    if (owner.IsNull())
        return;
    std::lock_guard lock(mutex_);
    for (auto& [key, entry] : queue_) {
        if (entry.owner == owner)
            entry.action = nullptr;
    }
    if (deferredOwner_ == owner) {
        deferred_ = nullptr;
        deferredOwner_ = {};
    }
}

MainThreadDispatcher& MainThreadDispatcher::Instance() {
    static MainThreadDispatcher instance;
    return instance;
}

void MainThreadDispatcher::RunOnMainThread(Action action, double delaySeconds) {
    if (!action)
        return;
    {
        std::lock_guard lock(mutex_);
        if (ready_) {
            queue_.emplace(Key{clock_() + delaySeconds, nextArrival_++},
                           Entry{std::move(action), {}});
            return;
        }
    }
    action();
}

void MainThreadDispatcher::RunDeferred(Action action, double seconds) {
    std::lock_guard lock(mutex_);
    deferred_ = std::move(action);
    deferredOwner_ = {};
    deferredLeft_ = seconds;
}

bool MainThreadDispatcher::HasDeferred() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(deferred_);
}

void MainThreadDispatcher::Update(double unscaledDt) {
    std::lock_guard lock(mutex_);
    if (updating_) {
        base::log::Error("MainThreadDispatcher: Update called from a queued action; ignored");
        return;
    }
    updating_ = true;

    // The slot counts down before this frame's actions run, so a request made
    // by one of them starts counting next frame.
    if (deferred_) {
        deferredLeft_ -= unscaledDt;
        if (deferredLeft_ <= 0.0) {
            Action action = std::move(deferred_);
            deferred_ = nullptr;
            deferredOwner_ = {};
            RunGuarded(action);
        }
    }

    const double now = clock_();
    const uint64_t firstLate = nextArrival_;
    for (auto it = queue_.begin(); it != queue_.end() && it->first.due <= now;) {
        if (it->first.arrival >= firstLate) {
            ++it;  // queued during this frame: next frame
            continue;
        }
        Action action = std::move(it->second.action);
        it = queue_.erase(it);  // removed before it runs: map insertions keep `it` valid
        if (action)
            RunGuarded(action);
    }
    updating_ = false;
}

void MainThreadDispatcher::SetReady(bool ready) {
    std::lock_guard lock(mutex_);
    ready_ = ready;
}

bool MainThreadDispatcher::IsReady() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

size_t MainThreadDispatcher::Pending() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, entry] : queue_)
        n += entry.action ? 1 : 0;
    return n;
}

}  // namespace core
