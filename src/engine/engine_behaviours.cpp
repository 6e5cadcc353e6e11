// Behaviours: adding them to nodes, waking them (Awake, OnEnable), enabling
// and disabling, resolving their handles, and the native size of a picture.
#include "engine/engine.h"

#include "base/log.h"
#include "engine/detail/engine_parts.h"
#include "engine/detail/generation.h"
#include "engine/detail/slot_index.h"

namespace engine {

Behaviour* ResolveBehaviour(BehaviourId id) {
    if (id.IsNull() || Engine::Current() == nullptr)
        return nullptr;
    return Engine::Current()->GetBehaviour(id);
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (engine_ == nullptr || !engine_->ActiveInHierarchy(node_))
        return;
    Engine::CallbackScope scope(*engine_);
    if (enabled) {
        engine_->WakeBehaviour(*this);
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

// ---- behaviours -----------------------------------------------------------------

Behaviour* Engine::GetBehaviour(BehaviourId id) const {
    if (id.generation == 0 || id.index >= behaviours_.size())
        return nullptr;
    const BehaviourSlot* s = behaviours_[id.index].get();
    return (s && s->generation == id.generation) ? s->behaviour.get() : nullptr;
}

Behaviour* Engine::AddBehaviourPtr(NodeId node, std::unique_ptr<Behaviour> b) {
    Node* n = Get(node);
    if (!n)
        return nullptr;
    const uint32_t index = detail::TakeSlotIndex(freeBehaviours_, behaviours_.size(), [this] {
        behaviours_.push_back(std::make_unique<BehaviourSlot>());
    });
    BehaviourSlot& s = *behaviours_[index];
    s.generation = detail::NextGeneration();
    Behaviour* raw = b.get();
    raw->engine_ = this;
    raw->node_ = node;
    raw->id_ = BehaviourId{index, s.generation};
    raw->awoken_ = false;
    raw->started_ = false;
    raw->onEnableCalled_ = false;
    s.behaviour = std::move(b);
    n->behaviours_.push_back(raw->id_);
    order_.push_back(raw->id_);
    if (ActiveInHierarchy(node)) {
        if (buildingScene_ > 0) {
            pendingWake_.push_back(raw->id_);
        } else {
            WakeBehaviour(*raw);
        }
    }
    return raw;
}

void Engine::WakeBehaviour(Behaviour& b) {
    CallbackScope scope(*this);
    BehaviourId id = b.id_;
    if (!b.awoken_) {
        b.awoken_ = true;
        b.Awake();
        if (GetBehaviour(id) != &b)
            return;
    }
    if (b.enabled_ && !b.onEnableCalled_ && ActiveInHierarchy(b.node_)) {
        b.onEnableCalled_ = true;
        b.OnEnable();
    }
}

void Engine::ForEachBehaviour(const std::function<void(Behaviour&)>& fn) const {
    std::vector<BehaviourId> ids = order_;
    for (BehaviourId id : ids) {
        if (Behaviour* b = GetBehaviour(id))
            fn(*b);
    }
}

bool Engine::SetNativeSize(NodeId node) {
    Node* n = Get(node);
    if (!n)
        return false;
    if (!n->image) {
        base::log::Warning("SetNativeSize('{}'): the node has no image", n->name);
        return false;
    }
    auto size = sprites_.Size(n->image->sprite);
    if (!size) {
        base::log::Warning(
            "SetNativeSize('{}'): the size of picture '{}' is not known; register it "
            "with sprites().Set or list it in assets/config/sprites.json",
            n->name, n->image->sprite);
        return false;
    }
    SetSize(node, *size);
    return true;
}

}  // namespace engine
