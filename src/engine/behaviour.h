#pragma once
// Behaviours: per-node components with lifecycle callbacks, and Ref<T>, a
// checked handle to one (it reads as null once the behaviour is destroyed).
#include <cassert>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/input.h"
#include "engine/node.h"

namespace engine {

class Engine;
class Behaviour;
class NodeRemap;

// Resolves through the engine that is running (null when gone).
Behaviour* ResolveBehaviour(BehaviourId id);

class Behaviour {
  public:
    virtual ~Behaviour() = default;

    // Lifecycle, in this order. Awake runs once when the node is first active
    // (for a scene being built: after the whole scene is built); Start before
    // the behaviour's first Update.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(float /*dt scaled*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // The window changed size (Engine::SetScreenSize), after the layout pass:
    // content placed by code (not by anchors) is placed again here.
    virtual void OnScreenResized() {}

    // Pointer input; delivered to the nearest handler at or above the node hit.
    // Return false from WantsPointer() to let taps pass to the next handler up.
    virtual bool WantsPointer() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    // True for tap targets (buttons) that hand a drag starting on them to the
    // nearest handler above that takes drags (a scroll area, a list).
    virtual bool PassesDrag() const { return false; }
    // The mouse wheel over this handler (PointerEvent::scroll).
    virtual void OnScroll(const PointerEvent&) {}
    // Keyboard focus (Engine::SetFocus): typed text and keys pressed.
    virtual void OnTextInput(std::string_view /*utf8*/) {}
    virtual void OnKeyDown(int /*key*/) {}
    virtual void OnFocusLost() {}

    // A copy for Instantiate. BehaviourOf<T> provides it; a behaviour without
    // one is not copied with its node (and a warning names it).
    virtual std::unique_ptr<Behaviour> Clone() const { return nullptr; }
    // After a copy: point handles into the copied subtree at the new nodes.
    virtual void RemapRefs(NodeRemap&) {}
    virtual const char* TypeName() const { return "Behaviour"; }

    NodeId node() const { return node_; }
    BehaviourId id() const { return id_; }
    Engine& engine() const { return *engine_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool awoken() const { return awoken_; }

  private:
    friend class Engine;
    Engine* engine_ = nullptr;
    NodeId node_;
    BehaviourId id_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;
};

// CRTP helper: copyable behaviours get Clone and a type name for free.
template <typename T>
class BehaviourOf : public Behaviour {
  public:
    std::unique_ptr<Behaviour> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* behaviour) : id_(behaviour ? behaviour->id() : BehaviourId{}) {}  // NOLINT
    explicit Ref(BehaviourId id) : id_(id) {}

    T* Get() const { return static_cast<T*>(ResolveBehaviour(id_)); }
    T* operator->() const {
        T* p = Get();
        assert(p && "Ref<T> used after its behaviour was destroyed; check it first");
        return p;
    }
    explicit operator bool() const { return Get() != nullptr; }
    BehaviourId id() const { return id_; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool Is(const Behaviour* b) const { return b != nullptr && b->id() == id_; }

  private:
    BehaviourId id_;
};

// Maps handles of a template subtree to those of its copy.
class NodeRemap {
  public:
    void operator()(NodeId& id) const;
    void operator()(std::vector<NodeId>& ids) const {
        for (NodeId& id : ids)
            (*this)(id);
    }
    template <typename T>
    void operator()(Ref<T>& ref) const {
        ref = Ref<T>(MapBehaviour(ref.id()));
    }
    template <typename T>
    void operator()(std::vector<Ref<T>>& refs) const {
        for (auto& r : refs)
            (*this)(r);
    }
    BehaviourId MapBehaviour(BehaviourId id) const;

  private:
    friend class Engine;
    std::vector<std::pair<NodeId, NodeId>> nodes_;
    std::vector<std::pair<BehaviourId, BehaviourId>> behaviours_;
};

}  // namespace engine
