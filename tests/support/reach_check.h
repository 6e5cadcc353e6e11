#pragma once
// What a finger meets on a screen: every shown tap target (an image that
// takes taps for a pointer handler: a button, a tube's glass), whether it is
// whole inside the window, whether a tap reaches it, and whether two of them
// overlap. Header-only, engine data only.
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui/list_view.h"
#include "engine/ui/reach.h"
#include "engine/ui/scroll_area.h"

namespace test_support {

struct TapTarget {
    engine::NodeId node;     // the image a tap lands on
    engine::NodeId handler;  // where the tap goes
    std::string name;        // "handler" or "handler/image"
    engine::Reach reach;
};

inline std::vector<TapTarget> ShownTapTargets(const engine::Engine& e) {
    std::vector<TapTarget> out;
    struct Walk {
        const engine::Engine& e;
        std::vector<TapTarget>& out;
        void Visit(engine::NodeId id) {
            const engine::Node* n = e.TryGet(id);
            if (!n || !n->activeSelf() || n->pendingDestroy())
                return;
            const bool takes = n->image && n->image->enabled && n->image->raycastTarget;
            const engine::NodeId h = e.HandlerOf(id);
            if (takes && h) {
                const std::string hn = e.TryGet(h)->name;
                out.push_back({id, h, h == id ? hn : hn + "/" + n->name, engine::ReachOf(e, id)});
            }
            for (engine::NodeId c : n->children())
                Visit(c);
        }
    } w{e, out};
    for (engine::NodeId r : e.Roots()) {
        const engine::Node* n = e.TryGet(r);
        if (n && n->space != engine::Space::World)
            w.Visit(r);
    }
    return out;
}

// A node seen over the whole window (a modal backdrop: a popup's dimming, an
// ad, a guide's mask).
inline bool CoversTheWindow(const engine::Engine& e, engine::NodeId n) {
    const engine::ScreenRect v = e.VisibleRectOf(n);
    return v.x0 <= 0.5f && v.y0 <= 0.5f && v.x1 >= e.camera().ScreenWidth() - 0.5f &&
           v.y1 >= e.camera().ScreenHeight() - 0.5f;
}

// What takes the tap is a modal backdrop or part of what it holds (a
// popup's button): the covered target is meant to be out of reach.
inline bool UnderAModal(const engine::Engine& e, engine::NodeId cover) {
    for (engine::NodeId n = cover; n; n = e.TryGet(n) ? e.TryGet(n)->parent() : engine::NodeId{})
        if (CoversTheWindow(e, n))
            return true;
    return false;
}

// `outer` is `inner` or one of its ancestors.
inline bool Holds(const engine::Engine& e, engine::NodeId outer, engine::NodeId inner) {
    for (engine::NodeId n = inner; n; n = e.Parent(n))
        if (n == outer)
            return true;
    return false;
}

inline std::string Describe(const engine::Engine& e, const engine::ScreenRect& r) {
    const engine::WindowRect w = engine::ToWindow(e, r);
    auto f = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return "(" + f(w.x) + "," + f(w.y) + " " + f(w.w) + "x" + f(w.h) + ")";
}

// The scroll area or list that `n` moves in (strictly above it), or null.
inline engine::NodeId ScrollerAbove(const engine::Engine& e, engine::NodeId n) {
    const engine::Node* node = e.TryGet(n);
    for (engine::NodeId p = node ? node->parent() : engine::NodeId{}; p;
         p = e.TryGet(p) ? e.TryGet(p)->parent() : engine::NodeId{}) {
        if (e.GetBehaviour<engine::ScrollArea>(p) || e.GetBehaviour<engine::ListView>(p))
            return p;
    }
    return {};
}

inline bool IsAncestor(const engine::Engine& e, engine::NodeId a, engine::NodeId n) {
    for (engine::NodeId p = n; p; p = e.TryGet(p) ? e.TryGet(p)->parent() : engine::NodeId{})
        if (p == a)
            return true;
    return false;
}

// One line per fault: a target not whole inside the window, one covered by
// anything less than a modal backdrop, two reachable targets overlapping. A
// target moving in a list or pager counts by what is seen of it: scrolled out
// of view it is not a fault, and the list under it is not an overlap.
inline std::vector<std::string> FingerProblems(const engine::Engine& e) {
    std::vector<std::string> out;
    const float w = static_cast<float>(e.camera().ScreenWidth());
    const float h = static_cast<float>(e.camera().ScreenHeight());
    const std::vector<TapTarget> targets = ShownTapTargets(e);
    std::vector<const TapTarget*> reached;
    for (const TapTarget& t : targets) {
        const engine::ScreenRect& r = t.reach.rect;
        if (CoversTheWindow(e, t.node))
            continue;  // a backdrop that swallows taps, not a target to aim at
        if (!t.reach.reachable && t.reach.onScreen && UnderAModal(e, t.reach.cover))
            continue;  // under a modal backdrop, as meant
        const engine::NodeId scroller = ScrollerAbove(e, t.node);
        if (scroller && !t.reach.onScreen)
            continue;  // scrolled out of its list or pager's view, as meant
        if (scroller) {
            // Cut by its list's edge: what is seen of it must be in the window.
            const engine::ScreenRect v = e.VisibleRectOf(t.node);
            if (v.x0 < -0.5f || v.y0 < -0.5f || v.x1 > w + 0.5f || v.y1 > h + 0.5f)
                out.push_back(t.name + " " + Describe(e, v) + " is not whole inside the window");
            if (t.reach.reachable)
                reached.push_back(&t);
            continue;
        }
        if (r.x0 < -0.5f || r.y0 < -0.5f || r.x1 > w + 0.5f || r.y1 > h + 0.5f)
            out.push_back(t.name + " " + Describe(e, r) + " is not whole inside the window");
        if (!t.reach.reachable) {
            const engine::Node* c = e.TryGet(t.reach.cover);
            out.push_back(t.name + " " + Describe(e, r) + " cannot be tapped" +
                          (c ? ": '" + c->name + "' " + Describe(e, e.ScreenRectOf(c->id())) +
                                   " takes the tap"
                             : std::string(t.reach.onScreen ? "" : ": off screen")));
            continue;
        }
        reached.push_back(&t);
    }
    for (size_t i = 0; i < reached.size(); ++i) {
        for (size_t j = i + 1; j < reached.size(); ++j) {
            const TapTarget& a = *reached[i];
            const TapTarget& b = *reached[j];
            if (a.handler == b.handler)
                continue;
            // A scrolling list or pager holds its rows' and tiles' buttons: a
            // tap goes to the button, a drag to the list, so they are meant
            // to overlap.
            if (Holds(e, a.handler, b.handler) || Holds(e, b.handler, a.handler) ||
                IsAncestor(e, a.handler, b.node) || IsAncestor(e, b.handler, a.node))
                continue;
            // What a finger meets is what a mask lets it see: a row half out
            // of its list is a target only inside the list.
            const engine::ScreenRect p = e.VisibleRectOf(a.node);
            const engine::ScreenRect q = e.VisibleRectOf(b.node);
            const float ox = std::min(p.x1, q.x1) - std::max(p.x0, q.x0);
            const float oy = std::min(p.y1, q.y1) - std::max(p.y0, q.y0);
            if (ox > 1 && oy > 1)
                out.push_back(a.name + " " + Describe(e, p) + " overlaps " + b.name + " " +
                              Describe(e, q));
        }
    }
    return out;
}

}  // namespace test_support
