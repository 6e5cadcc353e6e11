#pragma once
// Hands work from any thread to the main thread. SDK callbacks that arrive on
// worker threads queue their game-side steps here; the engine runs them from
// its per-frame update. The one instance lives on a scene object that survives
// scene changes; it becomes ready when that object wakes.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "engine/bind.h"

namespace core {

class MainThreadDispatcher {
  public:
    using Action = std::function<void()>;
    // Seconds on a clock that keeps running while the game is paused.
    using Clock = std::function<double()>;

    // The default clock counts real seconds from the dispatcher's creation.
    MainThreadDispatcher();
    explicit MainThreadDispatcher(Clock clock);
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    // The one instance the game uses.
    static MainThreadDispatcher& Instance();

    // Before the dispatcher is ready the action runs at once on the caller's
    // thread. Once ready it runs on the main thread in the first frame at or
    // after now + delaySeconds of real time; equal due times keep their order
    // of arrival. Safe from any thread, and from inside a running action.
    void RunOnMainThread(Action action, double delaySeconds);
    // Queues the action for the next frame.
    void RunOnMainThread(Action action) { RunOnMainThread(std::move(action), 0.0); }

    // Queues like RunOnMainThread, but never runs the action on the caller's
    // thread: before the dispatcher is ready (or once it stopped) the action
    // is dropped and the answer is false. For work that must only ever run
    // on the main thread in a running game (the ad SDKs' timers and answers).
    bool TryRunOnMainThread(Action action, double delaySeconds = 0.0);

    // Queues like TryRunOnMainThread, bound to `owner` (engine/bind.h): when
    // its turn comes the action is dropped if the owner node (or its engine)
    // has gone. Safe from any thread. For a worker's answer to a scene
    // object. A null owner is refused with a log line.
    bool RunOnMainThread(const engine::Owner& owner, Action action, double delaySeconds = 0.0);

    // The single deferred slot: runs `action` once `seconds` of unscaled frame
    // time have passed; a new request replaces a pending one.
    void RunDeferred(Action action, double seconds);
    // The same, bound to `owner`: dropped if the owner has gone by then.
    void RunDeferred(const engine::Owner& owner, Action action, double seconds);

    // Drops every queued action bound to `owner`, and the deferred one: for an
    // object that binds its steps to a scene object it does not die with (the
    // ad system), when it goes first. Safe from inside a running action.
    void DropOwned(engine::NodeId owner);
    bool HasDeferred() const;

    // Called by the engine once per frame with the unscaled frame time: runs
    // every queued action that is due, in due order, then the deferred slot
    // when its time is up. Actions queued while this runs wait for the next
    // frame, so an action that queues itself cannot stall the frame.
    void Update(double unscaledDt);

    // Replaces the clock (the game's object hands it the engine's real-time
    // clock, so headless runs, stepped frame by frame, keep their timings).
    // Queued due times are kept as they are.
    void SetClock(Clock clock);
    void SetReady(bool ready);
    bool IsReady() const;
    // Queued actions not yet run (dropped ones left out).
    size_t Pending() const;
    double Now() const;

  private:
    struct Key {
        double due;
        uint64_t arrival;
        bool operator<(const Key& o) const {
            return due < o.due || (due == o.due && arrival < o.arrival);
        }
    };

    struct Entry {
        Action action;  // empty once dropped (DropOwned keeps the entry: Update may be at it)
        engine::NodeId owner;
    };
    bool Queue(Action action, double delaySeconds, engine::NodeId owner);

    // Recursive: actions run under the lock and may queue further actions.
    mutable std::recursive_mutex mutex_;
    Clock clock_;
    std::map<Key, Entry> queue_;
    uint64_t nextArrival_ = 0;
    bool ready_ = false;
    bool updating_ = false;
    Action deferred_;
    engine::NodeId deferredOwner_;
    double deferredLeft_ = 0.0;
};

}  // namespace core
