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

bool MainThreadDispatcher::TryRunOnMainThread(Action action, double delaySeconds) {
    std::lock_guard lock(mutex_);
    if (!ready_ || !action)
        return false;
    queue_.emplace(Key{clock_() + delaySeconds, nextArrival_++}, std::move(action));
    return true;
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
            queue_.emplace(Key{clock_() + delaySeconds, nextArrival_++}, std::move(action));
            return;
        }
    }
    action();
}

void MainThreadDispatcher::RunDeferred(Action action, double seconds) {
    std::lock_guard lock(mutex_);
    deferred_ = std::move(action);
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
        Action action = std::move(it->second);
        it = queue_.erase(it);  // removed before it runs: map insertions keep `it` valid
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
    return queue_.size();
}

}  // namespace core
