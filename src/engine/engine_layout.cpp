// The layout pass: anchors in the parent's live rectangle, sizes, offsets,
// and the window size that every canvas root is laid out in.
//
// A node stores its resolved place (position, size) and the parent size it
// was resolved in. When the parent's size differs, the pass keeps the node's
// offsets from its anchors: a point anchor moves it with the anchor, two
// anchors apart stretch it. So code may keep setting positions and sizes
// directly, and a resize still lays everything out as a fresh build would.
//
// A size changes only through a writable handle (Engine::Get, TryGet, the
// engine's own writes), and every one handed out is recorded (NodeAt). So
// the frame's pass looks at those nodes' children (and the roots, whose
// rectangle is the window) and goes deeper only where a rectangle moved,
// instead of walking the whole tree: on a screen of 1,800 nodes a frame
// touches a few dozen. It visits them shallowest first, so every node is
// moved once by its parent's final size, as a walk from the roots would.
#include <algorithm>
#include <vector>

#include "base/log.h"
#include "engine/detail/engine_parts.h"
#include "engine/engine.h"

namespace engine {

namespace {

Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

// The anchors' reference point (their middle) from the parent's centre.
Vec2 AnchorRef(const Node& n, Vec2 parentSize) {
    return Mul((n.anchorMin + n.anchorMax) * 0.5f - Vec2{0.5f, 0.5f}, parentSize);
}

bool Fraction(Vec2 v) {
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

}  // namespace

Vec2 Engine::ParentRectSize(const Node& n) const {
    if (const Node* p = NodeAt(n.parent_))
        return p->size;
    switch (n.space) {
        case Space::Canvas:
            return camera_.CanvasSize();
        case Space::HeightCanvas:
            return camera_.HeightCanvasSize();
        case Space::World:
            break;
    }
    return {};  // a world root is not laid out in anything
}

namespace {

// Moves and stretches `n` by its anchors into `parentSize`; false when it was laid out there.
bool Fit(Node& n, Vec2 parentSize, Vec2& laidOutIn) {
    if (laidOutIn == parentSize)
        return false;
    const Vec2 d = parentSize - laidOutIn;
    n.position += Mul((n.anchorMin + n.anchorMax) * 0.5f - Vec2{0.5f, 0.5f}, d);
    n.size += Mul(n.anchorMax - n.anchorMin, d);
    laidOutIn = parentSize;
    return true;
}

}  // namespace

void Engine::LayOut(Node& n, Vec2 parentSize) {
    Fit(n, parentSize, n.laidOutIn_);
    for (NodeId c : n.children_) {
        if (Node* child = Peek(c))
            LayOut(*child, n.size);
    }
}

void Engine::LayOutChanged(Node& n, Vec2 parentSize, bool sizeMayDiffer) {
    // A node neither moved nor written keeps its children where they are
    // (a written one below is in touched_ itself).
    if (!Fit(n, parentSize, n.laidOutIn_) && !sizeMayDiffer)
        return;
    for (NodeId c : n.children_) {
        if (Node* child = Peek(c))
            LayOutChanged(*child, n.size, false);
    }
}

void Engine::LayOutAll() {
    for (NodeId r : roots_) {
        if (Node* n = Peek(r))
            LayOut(*n, ParentRectSize(*n));
    }
    NextLayoutRound();
}

void Engine::NextLayoutRound() {
    // The same nodes handed out again are recorded again.
    touched_.clear();
    ++layoutRound_;
}

void Engine::LayoutPass() {
    // The roots first, in their canvas (a written root's children too).
    const Vec2 canvas = camera_.CanvasSize(), heightCanvas = camera_.HeightCanvasSize();
    for (NodeId r : roots_) {
        Slot* s = SlotAt(r);
        if (s == nullptr)
            continue;
        Node& n = s->node;
        const Vec2 in = n.space == Space::Canvas         ? canvas
                        : n.space == Space::HeightCanvas ? heightCanvas
                                                         : Vec2{};
        LayOutChanged(n, in, s->touchedRound == layoutRound_);
    }
    touchedByDepth_.clear();
    for (uint32_t i : touched_) {
        const Slot& s = *nodes_[i];
        if (!s.alive || s.node.parent_.IsNull())
            continue;  // gone, or a root since
        uint32_t depth = 0;
        for (const Node* p = Peek(s.node.parent_); p; p = Peek(p->parent_))
            ++depth;
        touchedByDepth_.emplace_back(depth, i);
    }
    if (!std::is_sorted(touchedByDepth_.begin(), touchedByDepth_.end()))
        std::sort(touchedByDepth_.begin(), touchedByDepth_.end());
    for (const auto& [depth, i] : touchedByDepth_) {
        Node& n = nodes_[i]->node;
        LayOutChanged(n, ParentRectSize(n), true);
    }
    NextLayoutRound();
}

Vec2 Engine::AnchoredPosition(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->position - AnchorRef(*n, n->laidOutIn_) : Vec2{};
}

void Engine::SetAnchoredPosition(NodeId node, Vec2 position) {
    if (Node* n = Get(node))
        n->position = position + AnchorRef(*n, n->laidOutIn_);
}

Vec2 Engine::Size(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->size : Vec2{};
}

void Engine::SetSize(NodeId node, Vec2 size) {
    Node* n = Get(node);
    if (!n)
        return;
    n->size = size;
    // Children anchored to this rectangle follow at once, not at the frame's end.
    for (NodeId c : n->children_) {
        if (Node* child = Peek(c))
            LayOut(*child, size);
    }
}

void Engine::SetAnchors(NodeId node, Vec2 anchorMin, Vec2 anchorMax) {
    Node* n = Get(node);
    if (!n)
        return;
    if (!Fraction(anchorMin) || !Fraction(anchorMax) || anchorMin.x > anchorMax.x ||
        anchorMin.y > anchorMax.y) {
        base::log::Error(
            "SetAnchors('{}'): anchors are fractions 0..1 of the parent with min <= max; got "
            "({}, {}) .. ({}, {}); anchors left unchanged",
            n->name, anchorMin.x, anchorMin.y, anchorMax.x, anchorMax.y);
        return;
    }
    // The node stays where it is; later changes of the parent's size apply
    // through the new anchors.
    n->anchorMin = anchorMin;
    n->anchorMax = anchorMax;
}

Vec2 Engine::OffsetMin(NodeId node) const {
    const Node* n = Get(node);
    if (!n)
        return {};
    return n->position - n->size * 0.5f - Mul(n->anchorMin - Vec2{0.5f, 0.5f}, n->laidOutIn_);
}

Vec2 Engine::OffsetMax(NodeId node) const {
    const Node* n = Get(node);
    if (!n)
        return {};
    return n->position + n->size * 0.5f - Mul(n->anchorMax - Vec2{0.5f, 0.5f}, n->laidOutIn_);
}

void Engine::SetOffsets(NodeId node, Vec2 offsetMin, Vec2 offsetMax) {
    Node* n = Get(node);
    if (!n)
        return;
    const Vec2 lo = offsetMin + Mul(n->anchorMin - Vec2{0.5f, 0.5f}, n->laidOutIn_);
    const Vec2 hi = offsetMax + Mul(n->anchorMax - Vec2{0.5f, 0.5f}, n->laidOutIn_);
    n->position = (lo + hi) * 0.5f;
    SetSize(node, hi - lo);
}

void Engine::SetScreenSize(int widthPx, int heightPx) {
    if (widthPx == camera_.ScreenWidth() && heightPx == camera_.ScreenHeight())
        return;
    camera_.SetScreenSize(widthPx, heightPx);
    if (widthPx != camera_.ScreenWidth() || heightPx != camera_.ScreenHeight())
        return;  // refused (and logged) by the camera
    LayOutAll();
    CallbackScope scope(*this);
    std::vector<BehaviourId> ids = order_;
    for (BehaviourId id : ids) {
        if (Behaviour* b = GetBehaviour(id); b && b->awoken_)
            b->OnScreenResized();
    }
}

}  // namespace engine
