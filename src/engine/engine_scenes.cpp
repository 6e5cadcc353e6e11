// Scenes by index (loading destroys every root not kept across loads) and
// templates: deep copies of a subtree with its behaviours, handles remapped.
#include "engine/engine.h"

#include "base/log.h"
#include "engine/detail/engine_parts.h"

namespace engine {

void NodeRemap::operator()(NodeId& id) const {
    for (const auto& [from, to] : nodes_) {
        if (from == id) {
            id = to;
            return;
        }
    }
}

BehaviourId NodeRemap::MapBehaviour(BehaviourId id) const {
    for (const auto& [from, to] : behaviours_) {
        if (from == id)
            return to;
    }
    return id;
}

// ---- scenes -----------------------------------------------------------------

void Engine::RegisterScene(int index, SceneBuilder builder) {
    for (auto& [i, b] : scenes_) {
        if (i == index) {
            b = std::move(builder);
            return;
        }
    }
    scenes_.emplace_back(index, std::move(builder));
}

void Engine::LoadScene(int index) {
    if (inStep_) {
        pendingScene_ = index;
    } else {
        DoLoadScene(index);
    }
}

void Engine::DoLoadScene(int index) {
    CallbackScope scope(*this);
    const SceneBuilder* builder = nullptr;
    for (const auto& [i, b] : scenes_) {
        if (i == index)
            builder = &b;
    }
    if (builder == nullptr) {
        base::log::Error(
            "LoadScene({0}): no scene {0} is registered; call RegisterScene({0}, builder) first",
            index);
        return;
    }
    std::vector<NodeId> doomed;
    for (NodeId r : roots_) {
        const Node* n = NodeAt(r);
        if (n && !n->dontDestroyOnLoad_)
            doomed.push_back(r);
    }
    for (NodeId r : doomed) {
        if (Node* n = NodeAt(r))
            n->pendingDestroy_ = true;
    }
    for (NodeId r : doomed)
        DestroyNow(r);
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [this](BehaviourId id) { return GetBehaviour(id) == nullptr; }),
                 order_.end());

    activeScene_ = index;
    SceneBuilder build = *builder;  // the builder may register scenes
    ++buildingScene_;
    build(*this);
    --buildingScene_;
    if (buildingScene_ == 0) {
        std::vector<BehaviourId> wake;
        wake.swap(pendingWake_);
        for (BehaviourId id : wake) {
            if (Behaviour* b = GetBehaviour(id); b && ActiveInHierarchy(b->node_))
                WakeBehaviour(*b);
        }
    }
}

void Engine::DontDestroyOnLoad(NodeId node) {
    Node* n = Get(node);
    if (n == nullptr)
        return;
    while (!n->parent_.IsNull())
        n = NodeAt(n->parent_);
    n->dontDestroyOnLoad_ = true;
}

NodeId Engine::TemplateRoot() {
    if (!IsAlive(templateRoot_)) {
        NodeDef def;
        def.name = "[Templates]";
        def.active = false;
        templateRoot_ = CreateNode(def);
    }
    return templateRoot_;
}

NodeId Engine::CopySubtree(NodeId original, NodeId parent, NodeRemap& remap,
                           std::vector<std::pair<Behaviour*, const Behaviour*>>& copies) {
    const Node* src = NodeAt(original);
    if (src == nullptr)
        return {};
    NodeDef def;
    def.name = src->name;
    def.parent = parent;
    def.active = src->active_;
    def.space = src->space;
    NodeId id = CreateNode(def);
    Node& n = *NodeAt(id);
    src = NodeAt(original);  // CreateNode may have grown the slot table (slots are stable anyway)
    n.position = src->position;
    n.rotation = src->rotation;
    n.scale = src->scale;
    n.size = src->size;
    n.anchorMin = src->anchorMin;
    n.anchorMax = src->anchorMax;
    n.alpha = src->alpha;
    n.interactable = src->interactable;
    n.image = src->image;
    n.text = src->text;
    if (src->particles) {
        n.particles =
            ParticleEmitter{src->particles->def, {}, src->particles->tintSet, src->particles->tint};
    }
    remap.nodes_.emplace_back(original, id);
    std::vector<BehaviourId> behaviours = src->behaviours_;
    for (BehaviourId bid : behaviours) {
        const Behaviour* b = GetBehaviour(bid);
        if (b == nullptr)
            continue;
        std::unique_ptr<Behaviour> clone = b->Clone();
        if (!clone) {
            base::log::Warning(
                "Instantiate: behaviour {} on '{}' was not copied; derive it from "
                "BehaviourOf<T> (or override Clone) to copy it with its node",
                b->TypeName(), src->name);
            continue;
        }
        clone->enabled_ = b->enabled_;
        Behaviour* added = AddBehaviourPtr(id, std::move(clone));
        if (added) {
            remap.behaviours_.emplace_back(bid, added->id_);
            copies.emplace_back(added, b);
        }
    }
    std::vector<NodeId> children = NodeAt(original)->children_;
    for (NodeId c : children)
        CopySubtree(c, id, remap, copies);
    return id;
}

NodeId Engine::Instantiate(NodeId original, NodeId parent, bool keepWorld) {
    if (Get(original) == nullptr)
        return {};
    if (!parent.IsNull() && Get(parent) == nullptr)
        return {};
    Affine screen = NodeToScreen(original);
    NodeRemap remap;
    std::vector<std::pair<Behaviour*, const Behaviour*>> copies;
    ++buildingScene_;  // wake the copy's behaviours only once refs are remapped
    NodeId copy = CopySubtree(original, parent, remap, copies);
    if (parent.IsNull())
        NodeAt(copy)->space = SpaceOf(original);  // a new root draws where the original did
    for (auto& [added, src] : copies)
        added->RemapRefs(remap);
    if (keepWorld) {
        Affine local = NodeToScreen(parent.IsNull() ? copy : parent);
        if (!parent.IsNull()) {
            local = local.Inverse() * screen;
        } else {
            local = SpaceToScreenMatrix(SpaceOf(copy)).Inverse() * screen;
        }
        Node& n = *NodeAt(copy);
        n.position = {local.tx, local.ty};
        n.rotation = local.RotationDegrees();
        n.scale = local.Scale();
    }
    --buildingScene_;
    if (buildingScene_ == 0) {
        std::vector<BehaviourId> wake;
        wake.swap(pendingWake_);
        for (BehaviourId id : wake) {
            if (Behaviour* b = GetBehaviour(id); b && ActiveInHierarchy(b->node_))
                WakeBehaviour(*b);
        }
    }
    return copy;
}

}  // namespace engine
