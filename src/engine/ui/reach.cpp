#include "engine/ui/reach.h"

#include "engine/engine.h"

namespace engine {

namespace {

bool Within(const Engine& e, NodeId hit, NodeId node) {
    for (NodeId n = hit; !n.IsNull(); n = e.TryGet(n) ? e.TryGet(n)->parent() : NodeId{}) {
        if (n == node)
            return true;
    }
    return false;
}

}  // namespace

Reach ReachOf(const Engine& e, NodeId node) {
    Reach r;
    if (!e.TryGet(node))
        return r;
    r.shown = e.ActiveInHierarchy(node);
    r.rect = e.ScreenRectOf(node);
    if (!r.shown)
        return r;
    const ScreenRect v = e.VisibleRectOf(node);
    // A rectangle of no size (a container) is its middle point.
    r.onScreen = v.x1 >= v.x0 && v.y1 >= v.y0 && (v.x1 > v.x0 || r.rect.x1 == r.rect.x0) &&
                 (v.y1 > v.y0 || r.rect.y1 == r.rect.y0);
    if (!r.onScreen)
        return r;
    const NodeId handler = e.HandlerOf(node);
    const Vec2 mid{(v.x0 + v.x1) / 2, (v.y0 + v.y1) / 2};
    const float fx[3] = {0.5f, 1 / 6.0f, 5 / 6.0f};
    for (float ay : fx) {
        for (float ax : fx) {
            const Vec2 p{v.x0 + (v.x1 - v.x0) * ax, v.y0 + (v.y1 - v.y0) * ay};
            const NodeId hit = e.HitTest(p);
            if (Within(e, hit, node) && e.HandlerOf(hit) == handler) {
                r.reachable = true;
                r.tapAt = p;
                return r;
            }
        }
    }
    r.cover = e.HitTest(mid);
    r.tapAt = mid;
    return r;
}

WindowRect ToWindow(const Engine& e, const ScreenRect& r) {
    const float h = static_cast<float>(e.camera().ScreenHeight());
    return {r.x0, h - r.y1, r.x1 - r.x0, r.y1 - r.y0};
}

}  // namespace engine
