#include "engine/renderer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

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

uint64_t Mix(uint64_t h, uint64_t v) {
    // splitmix64's finaliser over the running value: neighbouring fill
    // amounts or sizes land far apart.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    return h;
}

// (no std::bit_cast: the browser build's libc++ lacks it)
uint64_t Bits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t Hash(const std::string& s) {
    return std::hash<std::string_view>{}(s);
}

bool Same(const ScreenRect& a, const ScreenRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool Same(const Affine& a, const Affine& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

}  // namespace

uint64_t ContentOf(const DrawItem& item) {
    uint64_t h = static_cast<uint64_t>(item.kind);
    if (item.image) {
        const Image& i = *item.image;
        h = Mix(h, Hash(i.sprite));
        h = Mix(h, static_cast<uint64_t>(i.fillMethod) << 8 | static_cast<uint64_t>(i.fillOrigin & 0xFF));
        h = Mix(h, Bits(i.fillAmount) << 1 | (i.mask ? 1u : 0u));
    }
    if (item.text) {
        const Text& t = *item.text;
        h = Mix(h, Hash(t.text));
        h = Mix(h, Bits(t.fontSize) << 2 | static_cast<uint64_t>(t.align));
    }
    if (item.sprite)
        h = Mix(h, Hash(*item.sprite));
    return h;
}

struct DrawListBuilder {
    const Engine& engine;
    DrawList& list;
    uint64_t since;  // copy subtrees unchanged since this round (0: copy none)

    // `mask`: the nearest mask image above `id`.
    void Visit(NodeId id, const Affine& parent, float alpha, bool clipped, ScreenRect clip,
               NodeId mask) {
        const Node* n = engine.TryGet(id);
        if (!n || !n->activeSelf())
            return;
        if (list.memos_.size() <= id.index)
            list.memos_.resize(id.index + 1);  // (grows with the tree, at a node's creation)
        const uint32_t begin = static_cast<uint32_t>(list.items.size());
        {
            DrawList::Memo& memo = list.memos_[id.index];
            if (memo.node == id && memo.build + 1 == list.build_ && engine.ChangedRound(id) < since &&
                memo.alpha == alpha && memo.clipped == clipped && memo.mask == mask &&
                Same(memo.parent, parent) && (!clipped || Same(memo.clip, clip))) {
                const auto from = list.last_.begin() + memo.begin;
                list.items.insert(list.items.end(), from, from + memo.count);
                memo.begin = begin;
                memo.build = list.build_;
                return;
            }
        }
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
            item.mask = mask;
            return item;
        };
        const bool isMask = n->image && n->image->enabled && n->image->mask;
        if (n->image && n->image->enabled) {
            DrawItem& item = push(DrawItem::Kind::Image, n->image->color);
            item.image = &*n->image;
            if (!DrawsNothing(item))  // (a faint one's content is never compared)
                item.content = ContentOf(item);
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
        if (n->text && n->text->enabled) {
            DrawItem& item = push(DrawItem::Kind::Text, n->text->color);
            item.text = &*n->text;
            if (!DrawsNothing(item))
                item.content = ContentOf(item);
        }
        if (n->particles && !n->particles->live.empty()) {
            // Particles live in the root's space, not the node's.
            Affine space = engine.SpaceToScreenMatrix(engine.SpaceOf(id));
            const ParticleBurstDef& d = n->particles->def;
            DrawItem like;  // the burst's content, hashed once
            like.kind = DrawItem::Kind::Particle;
            like.sprite = &d.sprite;
            const uint64_t content = ContentOf(like);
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
                item.mask = isMask ? id : mask;
                item.content = content;
                list.items.push_back(item);
            }
        }
        for (NodeId c : n->children())
            Visit(c, m, a, clipped, clip, isMask ? id : mask);
        DrawList::Memo& memo = list.memos_[id.index];
        memo.node = id;
        memo.build = list.build_;
        memo.parent = parent;
        memo.alpha = alpha;
        memo.clipped = clipped;
        memo.clip = clip;
        memo.mask = mask;
        memo.begin = begin;
        memo.count = static_cast<uint32_t>(list.items.size()) - begin;
    }
};

void DrawList::Build(const Engine& engine) {
    // Another engine (or the first build): nothing to copy from.
    const bool same = engine_ == engine.serial() && builtInRound_ != 0;
    last_.swap(items);
    items.clear();
    ++build_;
    DrawListBuilder b{engine, *this, same ? builtInRound_ : 0};
    // World roots first, then the canvases' roots (of either canvas), each in root order.
    for (bool world : {true, false}) {
        for (NodeId r : engine.Roots()) {
            const Node* n = engine.TryGet(r);
            if (n && (n->space == Space::World) == world)
                b.Visit(r, engine.SpaceToScreenMatrix(n->space), 1.0f, false, {}, {});
        }
    }
    builtInRound_ = engine.changeRound();
    engine_ = engine.serial();
}

}  // namespace engine
