#include "frontend/layout_overlay.h"

#include <SDL.h>

#include "engine/engine.h"
#include "engine/ui/reach.h"
#include "frontend/draw_calls.h"

namespace frontend {

namespace {

struct Walker {
    SDL_Renderer* r;
    const engine::Engine& e;
    float height;

    SDL_FPoint Px(engine::Vec2 p) const { return {p.x, height - p.y}; }

    void Outline(engine::NodeId id, const engine::Node& n) {
        const engine::Affine m = e.NodeToScreen(id);
        const engine::Vec2 h = n.size * 0.5f;
        const SDL_FPoint pts[5] = {Px(m.Apply({-h.x, -h.y})), Px(m.Apply({h.x, -h.y})),
                                   Px(m.Apply({h.x, h.y})), Px(m.Apply({-h.x, h.y})),
                                   Px(m.Apply({-h.x, -h.y}))};
        if (e.HandlerOf(id) == id) {
            const bool reached = engine::ReachOf(e, id).reachable;
            SDL_SetRenderDrawColor(r, reached ? 40 : 255, reached ? 230 : 40, 60, 255);
        } else if ((n.image && n.image->enabled) || (n.text && n.text->enabled)) {
            SDL_SetRenderDrawColor(r, 40, 220, 255, 200);
        } else {
            SDL_SetRenderDrawColor(r, 160, 160, 160, 140);
        }
        SDL_RenderDrawLinesF(r, pts, 5);
        // The anchors' middle, in the parent's rectangle (or the canvas).
        const engine::NodeId parent = n.parent();
        const engine::Vec2 ps = parent ? e.Size(parent) : engine::Vec2{};
        const engine::Vec2 mid = (n.anchorMin + n.anchorMax) * 0.5f;
        const engine::Vec2 at{(mid.x - 0.5f) * ps.x, (mid.y - 0.5f) * ps.y};
        const SDL_FPoint a = Px(parent ? e.NodeToScreen(parent).Apply(at) : m.Apply({0, 0}));
        SDL_SetRenderDrawColor(r, 255, 60, 220, 255);
        const SDL_FRect dot{a.x - 2, a.y - 2, 5, 5};
        SDL_RenderFillRectF(r, &dot);
    }

    void Visit(engine::NodeId id) {
        const engine::Node* n = e.TryGet(id);
        if (!n || !n->activeSelf() || n->pendingDestroy())
            return;
        Outline(id, *n);
        for (engine::NodeId c : n->children())
            Visit(c);
    }
};

}  // namespace

void DrawLayoutRects(SDL_Renderer* renderer, const engine::Engine& engine) {
    SDL_BlendMode mode;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    Walker w{renderer, engine, static_cast<float>(engine.camera().ScreenHeight())};
    for (engine::NodeId root : engine.Roots()) {
        const engine::Node* n = engine.TryGet(root);
        if (n && n->space != engine::Space::World)
            w.Visit(root);
    }
    SDL_SetRenderDrawBlendMode(renderer, mode);
    MarkDrawnThroughSdl(SDL_RenderGetWindow(renderer));
}

}  // namespace frontend
