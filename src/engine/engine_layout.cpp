// The layout pass: anchors in the parent's live rectangle, sizes, offsets,
// and the window size that every canvas root is laid out in.
//
// A node stores its resolved place (position, size) and the parent size it
// was resolved in. When the parent's size differs, the pass keeps the node's
// offsets from its anchors: a point anchor moves it with the anchor, two
// anchors apart stretch it. So code may keep setting positions and sizes
// directly, and a resize still lays everything out as a fresh build would.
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

void Engine::LayOut(Node& n, Vec2 parentSize) {
    if (!(n.laidOutIn_ == parentSize)) {
        const Vec2 d = parentSize - n.laidOutIn_;
        n.position += Mul((n.anchorMin + n.anchorMax) * 0.5f - Vec2{0.5f, 0.5f}, d);
        n.size += Mul(n.anchorMax - n.anchorMin, d);
        n.laidOutIn_ = parentSize;
    }
    for (NodeId c : n.children_) {
        if (Node* child = NodeAt(c))
            LayOut(*child, n.size);
    }
}

void Engine::LayoutPass() {
    for (NodeId r : roots_) {
        if (Node* n = NodeAt(r))
            LayOut(*n, ParentRectSize(*n));
    }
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
        if (Node* child = NodeAt(c))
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
    LayoutPass();
    CallbackScope scope(*this);
    std::vector<BehaviourId> ids = order_;
    for (BehaviourId id : ids) {
        if (Behaviour* b = GetBehaviour(id); b && b->awoken_)
            b->OnScreenResized();
    }
}

}  // namespace engine
