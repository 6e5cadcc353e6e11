// The node tree: handles (index + generation), creation, deferred destroy,
// active flags, parents and sibling order, lookups by name.
#include "engine/engine.h"

#include <algorithm>

#include "base/log.h"
#include "engine/detail/engine_parts.h"
#include "engine/detail/generation.h"
#include "engine/detail/slot_index.h"

namespace engine {

namespace {
const std::vector<NodeId> kNoChildren;
}  // namespace

// ---- nodes ------------------------------------------------------------------

Engine::Slot* Engine::SlotAt(NodeId id) const {
    if (id.generation == 0 || id.index >= nodes_.size())
        return nullptr;
    Slot* s = nodes_[id.index].get();
    return (s && s->alive && s->generation == id.generation) ? s : nullptr;
}

void Engine::Touch(Slot& s) {
    if (s.touchedRound == layoutRound_)
        return;
    s.touchedRound = layoutRound_;
    // (The pass looks at every root anyway.)
    if (!s.node.parent_.IsNull())
        touched_.push_back(s.node.id_.index);
    // Its subtree and every one above it changed (stops at one already marked).
    for (Slot* p = &s; p && p->subtreeRound != layoutRound_; p = SlotAt(p->node.parent_))
        p->subtreeRound = layoutRound_;
}

Node* Engine::NodeAt(NodeId id) {
    // (Called for every node access: the lookup written out, the first
    // touch of a round apart.)
    if (id.generation == 0 || id.index >= nodes_.size())
        return nullptr;
    Slot* s = nodes_[id.index].get();
    if (!s || !s->alive || s->generation != id.generation)
        return nullptr;
    if (s->touchedRound != layoutRound_)
        Touch(*s);
    return &s->node;
}

uint64_t Engine::ChangedRound(NodeId node) const {
    const Slot* s = SlotAt(node);
    return s ? s->subtreeRound : 0;
}

Node* Engine::Peek(NodeId id) {
    Slot* s = SlotAt(id);
    return s ? &s->node : nullptr;
}

const Node* Engine::NodeAt(NodeId id) const {
    Slot* s = SlotAt(id);
    return s ? &s->node : nullptr;
}

Node* Engine::TryGet(NodeId node) {
    return NodeAt(node);
}
const Node* Engine::TryGet(NodeId node) const {
    return NodeAt(node);
}

namespace {
void WarnMissing(NodeId node) {
    if (node.IsNull()) {
        base::log::Warning("a null node handle was used; create the node first or check the handle");
    } else {
        base::log::Warning(
            "stale node handle (index {}, generation {}): that node was destroyed; check "
            "IsAlive(id) before using a kept handle",
            node.index, node.generation);
    }
}
}  // namespace

Node* Engine::Get(NodeId node) {
    Node* n = NodeAt(node);
    if (n == nullptr)
        WarnMissing(node);
    return n;
}

const Node* Engine::Get(NodeId node) const {
    const Node* n = NodeAt(node);
    if (n == nullptr)
        WarnMissing(node);
    return n;
}

bool Engine::IsAlive(NodeId node) const {
    return NodeAt(node) != nullptr;
}

void Engine::Detach(Node& n) {
    std::vector<NodeId>* list = &roots_;
    if (Node* p = NodeAt(n.parent_))
        list = &p->children_;
    list->erase(std::remove(list->begin(), list->end(), n.id_), list->end());
    n.parent_ = {};
}

void Engine::Attach(Node& n, NodeId parent, int index) {
    std::vector<NodeId>* list = &roots_;
    Node* p = NodeAt(parent);
    if (p)
        list = &p->children_;
    n.parent_ = p ? parent : NodeId{};
    if (index < 0 || index > static_cast<int>(list->size()))
        index = static_cast<int>(list->size());
    list->insert(list->begin() + index, n.id_);
}

NodeId Engine::CreateNode(const NodeDef& def) {
    if (!def.parent.IsNull() && Get(def.parent) == nullptr) {
        base::log::Warning("CreateNode('{}'): its parent is gone; created as a root", def.name);
    }
    const uint32_t index = detail::TakeSlotIndex(freeNodes_, nodes_.size(), [this] {
        nodes_.push_back(std::make_unique<Slot>());
        if (touched_.capacity() < nodes_.size()) {
            touched_.reserve(nodes_.capacity());
            touchedByDepth_.reserve(nodes_.capacity());
        }
    });
    Slot& s = *nodes_[index];
    s.generation = detail::NextGeneration();
    s.alive = true;
    s.touchedRound = 0;
    s.subtreeRound = 0;
    s.node = Node{};
    Node& n = s.node;
    n.id_ = NodeId{index, s.generation};
    n.name = def.name;
    n.position = def.position;
    n.rotation = def.rotation;
    n.scale = def.scale;
    n.size = def.size;
    n.anchorMin = def.anchor;
    n.anchorMax = def.anchorMax.value_or(def.anchor);
    n.space = def.space;
    n.image = def.image;
    n.text = def.text;
    n.active_ = def.active;
    Attach(n, def.parent, -1);
    n.laidOutIn_ = ParentRectSize(n);
    Touch(s);  // new: the next pass and the draw list look at it
    return n.id_;
}

NodeId Engine::CreateNode(std::string name, NodeId parent) {
    NodeDef def;
    def.name = std::move(name);
    def.parent = parent;
    return CreateNode(def);
}

void Engine::Destroy(NodeId node) {
    Node* n = Get(node);
    if (n == nullptr || n->pendingDestroy_)
        return;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        Node* m = Peek(stack.back());
        stack.pop_back();
        if (!m)
            continue;
        m->pendingDestroy_ = true;
        for (NodeId c : m->children_)
            stack.push_back(c);
    }
    pendingDestroy_.push_back(node);
    if (!inStep_ && buildingScene_ == 0 && callbackDepth_ == 0) {
        // Outside a frame nothing walks the tree: no need to wait.
        FlushDestroys();
    }
}

void Engine::DestroyBehaviour(BehaviourId id) {
    if (GetBehaviour(id) == nullptr)
        return;
    pendingBehaviourDestroy_.push_back(id);
    if (!inStep_ && buildingScene_ == 0 && callbackDepth_ == 0)
        FlushDestroys();
}

void Engine::DestroyNow(NodeId node) {
    CallbackScope scope(*this);
    Node* n = NodeAt(node);
    if (n == nullptr)
        return;
    // Callbacks of the whole subtree first, while the tree is intact.
    std::vector<NodeId> subtree{node};
    for (size_t i = 0; i < subtree.size(); ++i) {
        if (Node* m = Peek(subtree[i])) {
            for (NodeId c : m->children_)
                subtree.push_back(c);
        }
    }
    for (NodeId id : subtree) {
        Node* m = Peek(id);
        if (!m)
            continue;
        std::vector<BehaviourId> bs = m->behaviours_;
        for (BehaviourId bid : bs) {
            Behaviour* b = GetBehaviour(bid);
            if (b && b->onEnableCalled_) {
                b->onEnableCalled_ = false;
                b->OnDisable();
            }
        }
        for (BehaviourId bid : bs) {
            Behaviour* b = GetBehaviour(bid);
            if (b && b->awoken_)
                b->OnDestroy();
        }
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        Node* m = NodeAt(*it);
        if (!m)
            continue;
        tasks_.CancelOwned(*it);
        tweens_.OnNodeDestroyed(*it);
        StopClip(*it);
        for (BehaviourId bid : m->behaviours_) {
            if (bid.index < behaviours_.size() && behaviours_[bid.index] &&
                behaviours_[bid.index]->generation == bid.generation) {
                behaviours_[bid.index]->behaviour.reset();
                behaviours_[bid.index]->generation = 0;
                freeBehaviours_.push_back(bid.index);
            }
        }
        Detach(*m);
        Slot& s = *nodes_[it->index];
        s.alive = false;
        s.generation = 0;
        s.node = Node{};
        freeNodes_.push_back(it->index);
    }
}

void Engine::FlushDestroys() {
    while (!pendingDestroy_.empty() || !pendingBehaviourDestroy_.empty()) {
        std::vector<NodeId> nodes;
        nodes.swap(pendingDestroy_);
        for (NodeId id : nodes)
            DestroyNow(id);
        std::vector<BehaviourId> bs;
        bs.swap(pendingBehaviourDestroy_);
        for (BehaviourId id : bs) {
            Behaviour* b = GetBehaviour(id);
            if (!b)
                continue;
            if (b->onEnableCalled_) {
                b->onEnableCalled_ = false;
                b->OnDisable();
            }
            if (b->awoken_)
                b->OnDestroy();
            if (Node* n = NodeAt(b->node_)) {
                n->behaviours_.erase(std::remove(n->behaviours_.begin(), n->behaviours_.end(), id),
                                     n->behaviours_.end());
            }
            behaviours_[id.index]->behaviour.reset();
            behaviours_[id.index]->generation = 0;
            freeBehaviours_.push_back(id.index);
        }
    }
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [this](BehaviourId id) { return GetBehaviour(id) == nullptr; }),
                 order_.end());
}

bool Engine::ActiveSelf(NodeId node) const {
    const Node* n = NodeAt(node);
    return n && n->active_;
}

bool Engine::ActiveInHierarchy(NodeId node) const {
    const Node* n = NodeAt(node);
    if (!n)
        return false;
    while (n) {
        if (!n->active_)
            return false;
        n = NodeAt(n->parent_);
    }
    return true;
}

void Engine::PropagateActive(NodeId node, bool nowActive) {
    CallbackScope scope(*this);
    // Collect first: callbacks may change the tree.
    std::vector<BehaviourId> affected;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        Node* n = Peek(id);
        // Below the changed node, a hidden child keeps its subtree hidden either way.
        if (!n || (id != node && !n->active_))
            continue;
        for (BehaviourId b : n->behaviours_)
            affected.push_back(b);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
            stack.push_back(*it);
    }
    for (BehaviourId id : affected) {
        Behaviour* b = GetBehaviour(id);
        if (!b)
            continue;
        if (nowActive) {
            if (buildingScene_ > 0) {
                pendingWake_.push_back(id);
            } else {
                WakeBehaviour(*b);
            }
        } else if (b->onEnableCalled_) {
            b->onEnableCalled_ = false;
            b->OnDisable();
        }
    }
}

void Engine::SetActive(NodeId node, bool active) {
    Node* n = Get(node);
    if (!n || n->active_ == active)
        return;
    bool was = ActiveInHierarchy(node);
    n->active_ = active;
    bool now = ActiveInHierarchy(node);
    if (was != now)
        PropagateActive(node, now);
}

NodeId Engine::Parent(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->parent_ : NodeId{};
}

const std::vector<NodeId>& Engine::Children(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->children_ : kNoChildren;
}

void Engine::SetParent(NodeId node, NodeId parent, bool keepWorld) {
    Node* n = Get(node);
    if (!n)
        return;
    if (!parent.IsNull()) {
        if (Get(parent) == nullptr)
            return;
        for (NodeId p = parent; !p.IsNull(); p = Peek(p)->parent_) {
            if (p == node) {
                base::log::Error(
                    "SetParent('{}'): a node cannot become a child of itself or of its own "
                    "descendant; hierarchy left unchanged",
                    n->name);
                return;
            }
        }
    }
    bool was = ActiveInHierarchy(node);
    Affine screen = NodeToScreen(node);
    Space oldSpace = SpaceOf(node);
    const bool wasRoot = n->parent_.IsNull();
    Detach(*n);
    Attach(*n, parent, -1);
    if (wasRoot && !parent.IsNull() && nodes_[node.index]->touchedRound == layoutRound_)
        touched_.push_back(node.index);  // touched as a root: not listed yet
    if (parent.IsNull())
        n->space = oldSpace;
    // Its place is now read in the new parent's rectangle.
    n->laidOutIn_ = ParentRectSize(*n);
    if (keepWorld) {
        Affine parentToScreen =
            parent.IsNull() ? SpaceToScreenMatrix(n->space) : NodeToScreen(parent);
        Affine local = parentToScreen.Inverse() * screen;
        n->position = {local.tx, local.ty};
        n->rotation = local.RotationDegrees();
        n->scale = local.Scale();
    }
    bool now = ActiveInHierarchy(node);
    if (was != now)
        PropagateActive(node, now);
}

int Engine::SiblingIndex(NodeId node) const {
    const Node* n = Get(node);
    if (!n)
        return -1;
    const std::vector<NodeId>& list = n->parent_.IsNull() ? roots_ : NodeAt(n->parent_)->children_;
    auto it = std::find(list.begin(), list.end(), node);
    return static_cast<int>(it - list.begin());
}

void Engine::SetSiblingIndex(NodeId node, int index) {
    Node* n = Get(node);
    if (!n)
        return;
    std::vector<NodeId>& list = n->parent_.IsNull() ? roots_ : NodeAt(n->parent_)->children_;
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, node);
}

void Engine::SetAsLastSibling(NodeId node) {
    SetSiblingIndex(node, 1 << 30);
}

NodeId Engine::FindChild(NodeId node, std::string_view path) const {
    NodeId cur = node;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Node* n = NodeAt(cur);
        if (!n)
            return {};
        NodeId found;
        for (NodeId c : n->children_) {
            const Node* cn = NodeAt(c);
            if (cn && cn->name == part) {
                found = c;
                break;
            }
        }
        if (found.IsNull())
            return {};
        cur = found;
    }
    return cur;
}

NodeId Engine::FindNode(std::string_view name) const {
    std::vector<NodeId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const Node* n = NodeAt(id);
        if (!n)
            continue;
        if (n->name == name && !n->pendingDestroy_)
            return id;
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
            stack.push_back(*it);
    }
    return {};
}

Space Engine::SpaceOf(NodeId node) const {
    const Node* n = NodeAt(node);
    if (!n)
        return Space::Canvas;
    while (!n->parent_.IsNull())
        n = NodeAt(n->parent_);
    return n->space;
}

}  // namespace engine
