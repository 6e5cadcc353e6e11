#include "engine/renderer.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {
namespace {

ScreenRect Bounds(const Affine& m, Vec2 size) {
    Vec2 h = size * 0.5f;
    Vec2 corners[4] = {m.Apply({-h.x, -h.y}), m.Apply({h.x, -h.y}), m.Apply({h.x, h.y}),
                       m.Apply({-h.x, h.y})};
    ScreenRect r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec2& c : corners) {
        r.x0 = std::min(r.x0, c.x);
        r.y0 = std::min(r.y0, c.y);
        r.x1 = std::max(r.x1, c.x);
        r.y1 = std::max(r.y1, c.y);
    }
    return r;
}

struct Builder {
    const Engine& engine;
    DrawList& list;

    void Visit(NodeId id, const Affine& parent, float alpha, bool clipped, ScreenRect clip) {
        const Node* n = engine.TryGet(id);
        if (!n || !n->activeSelf())
            return;
        Affine m = parent * Affine::Trs(n->position, n->rotation, n->scale);
        float a = alpha * n->alpha;
        // An image or text item of this node, its colour faded by the group alphas.
        const auto push = [&](DrawItem::Kind kind, Color color) -> DrawItem& {
            DrawItem& item = list.items.emplace_back();
            item.kind = kind;
            item.node = id;
            item.toScreen = m;
            item.size = n->size;
            item.color = color;
            item.color.a *= a;
            item.clipped = clipped;
            item.clip = clip;
            return item;
        };
        if (n->image && n->image->enabled) {
            push(DrawItem::Kind::Image, n->image->color).image = &*n->image;
            if (n->image->mask) {
                ScreenRect b = Bounds(m, n->size);
                if (clipped) {
                    b = {std::max(b.x0, clip.x0), std::max(b.y0, clip.y0), std::min(b.x1, clip.x1),
                         std::min(b.y1, clip.y1)};
                }
                clipped = true;
                clip = b;
            }
        }
        if (n->text && n->text->enabled)
            push(DrawItem::Kind::Text, n->text->color).text = &*n->text;
        if (n->particles && !n->particles->live.empty()) {
            // Particles live in the root's space, not the node's.
            Affine space = engine.SpaceToScreenMatrix(engine.SpaceOf(id));
            const ParticleBurstDef& d = n->particles->def;
            for (const Particle& p : n->particles->live) {
                float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
                float s = Lerp(d.sizeStart, d.sizeEnd, t);
                DrawItem item;
                item.kind = DrawItem::Kind::Particle;
                item.node = id;
                item.toScreen = space * Affine{1, 0, 0, 1, p.position.x, p.position.y};
                item.size = {s, s};
                item.color = p.color;
                item.color.a *= a;
                item.sprite = &d.sprite;
                item.clipped = clipped;
                item.clip = clip;
                list.items.push_back(item);
            }
        }
        for (NodeId c : n->children())
            Visit(c, m, a, clipped, clip);
    }
};

}  // namespace

void DrawList::Build(const Engine& engine) {
    items.clear();
    Builder b{engine, *this};
    // World roots first, then the canvases' roots (of either canvas), each in root order.
    for (bool world : {true, false}) {
        for (NodeId r : engine.Roots()) {
            const Node* n = engine.TryGet(r);
            if (n && (n->space == Space::World) == world)
                b.Visit(r, engine.SpaceToScreenMatrix(n->space), 1.0f, false, {});
        }
    }
}

}  // namespace engine
