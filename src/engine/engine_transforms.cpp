// Node transforms: local and world positions, rotations and scales, and the
// mapping of each space to the screen (anchors and sizes: engine_layout.cpp).
#include "engine/engine.h"

#include <cmath>

#include "base/log.h"
#include "engine/detail/engine_parts.h"

namespace engine {

// ---- transforms ---------------------------------------------------------------

Vec2 Engine::LocalPosition(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->position : Vec2{};
}
void Engine::SetLocalPosition(NodeId node, Vec2 position) {
    if (Node* n = Get(node))
        n->position = position;
}
float Engine::Rotation(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->rotation : 0.0f;
}
void Engine::SetRotation(NodeId node, float degrees) {
    if (Node* n = Get(node))
        n->rotation = degrees;
}
Vec2 Engine::LocalScale(NodeId node) const {
    const Node* n = Get(node);
    return n ? n->scale : Vec2{1, 1};
}
void Engine::SetLocalScale(NodeId node, Vec2 scale) {
    if (Node* n = Get(node))
        n->scale = scale;
}

Affine Engine::LocalToWorldMatrix(NodeId node) const {
    const Node* n = NodeAt(node);
    Affine m;
    while (n) {
        m = Affine::Trs(n->position, n->rotation, n->scale) * m;
        n = NodeAt(n->parent_);
    }
    return m;
}

Vec2 Engine::WorldPosition(NodeId node) const {
    if (!Get(node))
        return {};
    Affine m = LocalToWorldMatrix(node);
    return {m.tx, m.ty};
}

void Engine::SetWorldPosition(NodeId node, Vec2 position) {
    Node* n = Get(node);
    if (!n)
        return;
    n->position =
        n->parent_.IsNull() ? position : LocalToWorldMatrix(n->parent_).Inverse().Apply(position);
}

float Engine::WorldRotation(NodeId node) const {
    const Node* n = Get(node);
    float r = 0.0f;
    while (n) {
        r += n->rotation;
        n = NodeAt(n->parent_);
    }
    return r;
}

void Engine::SetWorldRotation(NodeId node, float degrees) {
    Node* n = Get(node);
    if (!n)
        return;
    n->rotation = degrees - (n->parent_.IsNull() ? 0.0f : WorldRotation(n->parent_));
}

Vec2 Engine::LossyScale(NodeId node) const {
    return LocalToWorldMatrix(node).Scale();
}

Vec2 Engine::LocalToWorld(NodeId node, Vec2 p) const {
    return LocalToWorldMatrix(node).Apply(p);
}
Vec2 Engine::WorldToLocal(NodeId node, Vec2 p) const {
    return LocalToWorldMatrix(node).Inverse().Apply(p);
}

Affine Engine::SpaceToScreenMatrix(Space space) const {
    const float w = static_cast<float>(camera_.ScreenWidth());
    const float h = static_cast<float>(camera_.ScreenHeight());
    if (space != Space::World) {
        const float s =
            space == Space::Canvas ? camera_.CanvasScale() : camera_.HeightCanvasScale();
        return {s, 0, 0, s, w / 2, h / 2};
    }
    float s = camera_.PixelsPerWorldUnit();
    return {s, 0, 0, s, w / 2 - camera_.position.x * s, h / 2 - camera_.position.y * s};
}

Vec2 Engine::ScreenToSpace(Space space, Vec2 p) const {
    return SpaceToScreenMatrix(space).Inverse().Apply(p);
}
Vec2 Engine::SpaceToScreen(Space space, Vec2 p) const {
    return SpaceToScreenMatrix(space).Apply(p);
}

Affine Engine::NodeToScreen(NodeId node) const {
    return SpaceToScreenMatrix(SpaceOf(node)) * LocalToWorldMatrix(node);
}

}  // namespace engine
