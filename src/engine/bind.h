#pragma once
// Callbacks bound to an owner node: the one rule for a callback that may run
// after the object it serves has gone (a click, an ad's answer, a queued
// step). Engine::Bind(owner, fn) gives a callable that runs `fn` only while
// the owner node lives, and does nothing once the node or its engine is gone.
// Node generations are unique across the process, so a handle of a node that
// went (or of an engine that went) never resolves to another node.
//
// Calling a bound callable, and Owner::Alive, is for the main thread only;
// copying or moving them is safe on any thread, so a worker may carry one and
// hand it back through core::MainThreadDispatcher (which runs it on the main
// thread). Calls cost two pointer reads and a slot lookup; nothing allocates.
//
// Whatever a bound callback captures must live as long as its owner node: a
// behaviour binds to its own node, an object to the node that owns it.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/node.h"

namespace engine {

class Engine;

// A node handle that knows its engine, so it can still be asked after the
// engine is gone. Made by Engine::OwnerOf.
class Owner {
  public:
    Owner() = default;
    // True while the node lives in an engine that exists (main thread only).
    bool Alive() const;
    NodeId node() const { return node_; }
    bool IsNull() const { return node_.IsNull(); }

  private:
    friend class Engine;
    Owner(std::shared_ptr<Engine*> engine, NodeId node) : engine_(std::move(engine)), node_(node) {}
    std::shared_ptr<Engine*> engine_;  // cleared by the engine's destructor
    NodeId node_;
};

// `fn` bound to an owner: calling it runs `fn` with the arguments while the
// owner is alive, else does nothing. A result of `fn` is dropped.
template <typename F>
class Bound {
  public:
    Bound(Owner owner, F fn) : owner_(std::move(owner)), fn_(std::move(fn)) {}

    template <typename... Args>
    void operator()(Args&&... args) {
        if (owner_.Alive())
            (void)std::invoke(fn_, std::forward<Args>(args)...);
    }
    template <typename... Args>
    void operator()(Args&&... args) const {
        if (owner_.Alive())
            (void)std::invoke(fn_, std::forward<Args>(args)...);
    }
    const Owner& owner() const { return owner_; }

  private:
    Owner owner_;
    F fn_;
};

// For code that holds an Owner rather than the engine (a worker, a service
// outside the node tree): the same as Engine::Bind.
template <typename F>
Bound<std::decay_t<F>> Bind(const Owner& owner, F&& fn) {
    return Bound<std::decay_t<F>>(owner, std::forward<F>(fn));
}

}  // namespace engine
