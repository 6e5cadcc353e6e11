#include "play/board/border_vfx.h"

#include "engine/engine.h"
#include "play/board/anchor_point_world_space.h"
#include "widgets/vfx_bg_border.h"

namespace gameplay {

namespace {

using Anchor = AnchorPointWorldSpace::AnchorType;

// A soft glow rising off one screen edge; the emit box is one world unit
// long along the edge and TriggerVfx stretches it to the edge's length.
engine::NodeId Edge(engine::Engine& e, engine::NodeId parent, const char* name, Anchor anchor,
                    engine::Vec2 box, float angle, meta::VfxBgBorder& fx) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    d.size = {0, 0};
    engine::NodeId n = e.CreateNode(d);
    engine::ParticleEmitter em;
    em.def.count = 48;
    em.def.sprite = "fx/spark";
    em.def.colors = {engine::Color{1, 0.95f, 0.7f, 0.8f}, engine::Color{0.7f, 0.9f, 1, 0.8f}};
    em.def.angle = angle;
    em.def.spread = 20;
    em.def.speedMin = 0.2f;  // world units per second
    em.def.speedMax = 0.5f;
    em.def.gravity = {0, 0};
    em.def.lifetimeMin = 0.8f;
    em.def.lifetimeMax = 1.4f;
    em.def.sizeStart = 0.3f;
    em.def.sizeEnd = 0;
    em.def.emitBox = box;
    e.Get(n)->particles = em;
    auto* a = e.AddBehaviour<AnchorPointWorldSpace>(n);
    a->anchorType = anchor;
    fx.anchors.push_back(a->id());
    return n;
}

}  // namespace

meta::VfxBgBorder* BuildVfxBgBorder(engine::Engine& e) {
    engine::NodeDef root;
    root.name = "VfxBgBorder";
    root.space = engine::Space::World;
    engine::NodeId n = e.CreateNode(root);
    auto* fx = e.AddBehaviour<meta::VfxBgBorder>(n);
    fx->vfxBgBorder = Edge(e, n, "vfxBgBorder", Anchor::Bot, {1, 0.05f}, 90, *fx);
    fx->vfxSide.push_back(Edge(e, n, "vfxSideLeft", Anchor::Left, {0.05f, 1}, 0, *fx));
    fx->vfxSide.push_back(Edge(e, n, "vfxSideRight", Anchor::Right, {0.05f, 1}, 180, *fx));
    return fx;
}

}  // namespace gameplay
