// Input routing: queued pointer and key events, hit-testing (masks,
// raycast targets, interactable flags), clicks and drags.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "engine/detail/engine_parts.h"

namespace engine {

// ---- input ------------------------------------------------------------------------

void Engine::PostPointerDown(Vec2 p, int id) {
    inputQueue_.push_back({InputEvent::Type::Down, p, id, 0, true});
}
void Engine::PostPointerMove(Vec2 p, int id) {
    inputQueue_.push_back({InputEvent::Type::Move, p, id, 0, false});
}
void Engine::PostPointerUp(Vec2 p, int id) {
    inputQueue_.push_back({InputEvent::Type::Up, p, id, 0, false});
}
void Engine::PostKey(int key, bool down) {
    inputQueue_.push_back({InputEvent::Type::Key, {}, 0, key, down});
}

void Engine::PostScroll(Vec2 p, Vec2 notches) {
    InputEvent ev{InputEvent::Type::Scroll, p, 0, 0, false};
    ev.scroll = notches;
    inputQueue_.push_back(std::move(ev));
}

void Engine::PostText(std::string_view utf8) {
    if (utf8.empty())
        return;
    InputEvent ev{InputEvent::Type::Text, {}, 0, 0, false};
    ev.text.assign(utf8);
    inputQueue_.push_back(std::move(ev));
}

void Engine::SetFocus(BehaviourId id) {
    if (id == focus_)
        return;
    BehaviourId old = focus_;
    focus_ = id;
    if (Behaviour* b = GetBehaviour(old)) {
        CallbackScope scope(*this);
        b->OnFocusLost();
    }
}

float Engine::MeasureText(std::string_view text, float fontSize) const {
    if (textMeasure_)
        return textMeasure_(text, fontSize);
    // Headless estimate: half an em per character (UTF-8 continuation bytes skipped).
    int chars = 0;
    for (char c : text)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return 0.5f * fontSize * static_cast<float>(chars);
}

void Engine::PostTapOn(NodeId node) {
    if (!Get(node))
        return;
    PostTap(NodeToScreen(node).Apply({0, 0}));
}

bool Engine::GetKeyDown(int key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}
bool Engine::GetKeyUp(int key) const {
    return std::find(keysUp_.begin(), keysUp_.end(), key) != keysUp_.end();
}
bool Engine::GetKey(int key) const {
    return std::find(keysHeld_.begin(), keysHeld_.end(), key) != keysHeld_.end();
}

namespace {
bool Inside(const Affine& toScreen, Vec2 size, Vec2 p) {
    Vec2 local = toScreen.Inverse().Apply(p);
    return std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.y) <= size.y * 0.5f;
}
}  // namespace

NodeId Engine::HitTest(Vec2 p) const {
    NodeId best;
    // Walk in draw order; the last hit is the topmost.
    struct Walker {
        const Engine& e;
        Vec2 p;
        NodeId& best;
        void Visit(NodeId id, const Affine& parent) {
            const Node* n = e.NodeAt(id);
            if (!n || !n->activeSelf() || n->pendingDestroy())
                return;
            Affine m = parent * Affine::Trs(n->position, n->rotation, n->scale);
            bool inside = Inside(m, n->size, p);
            bool takes = (n->image && n->image->enabled && n->image->raycastTarget) ||
                         (n->text && n->text->enabled && n->text->raycastTarget);
            if (takes && inside)
                best = id;
            if (n->image && n->image->enabled && n->image->mask && !inside)
                return;  // clipped
            for (NodeId c : n->children())
                Visit(c, m);
        }
    } walker{*this, p, best};
    for (bool world : {true, false}) {
        for (NodeId r : roots_) {
            const Node* n = NodeAt(r);
            if (n && (n->space == Space::World) == world)
                walker.Visit(r, SpaceToScreenMatrix(n->space));
        }
    }
    return best;
}

namespace {
ScreenRect Bounds(const Affine& m, Vec2 size) {
    const Vec2 h = size * 0.5f;
    const Vec2 corners[4] = {m.Apply({-h.x, -h.y}), m.Apply({h.x, -h.y}), m.Apply({h.x, h.y}),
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

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
}  // namespace

ScreenRect Engine::ScreenRectOf(NodeId node) const {
    const Node* n = Get(node);
    return n ? Bounds(NodeToScreen(node), n->size) : ScreenRect{};
}

ScreenRect Engine::VisibleRectOf(NodeId node) const {
    ScreenRect r = ScreenRectOf(node);
    r = Intersect(r, {0, 0, static_cast<float>(camera_.ScreenWidth()),
                      static_cast<float>(camera_.ScreenHeight())});
    for (NodeId p = Parent(node); !p.IsNull(); p = Parent(p)) {
        const Node* n = NodeAt(p);
        if (n && n->image && n->image->enabled && n->image->mask)
            r = Intersect(r, Bounds(NodeToScreen(p), n->size));
    }
    return r;
}

NodeId Engine::DragHandlerFor(NodeId handler) const {
    // A tap target hands drags (and the wheel) to the nearest handler above it
    // that takes them, so a list of buttons still scrolls.
    while (!handler.IsNull()) {
        const Node* n = NodeAt(handler);
        if (!n)
            return {};
        bool passes = true;
        for (BehaviourId b : n->behaviours_) {
            const Behaviour* beh = GetBehaviour(b);
            if (beh && beh->enabled_ && beh->onEnableCalled_ && beh->WantsPointer() &&
                !beh->PassesDrag())
                passes = false;
        }
        if (!passes)
            return handler;
        handler = HandlerFor(n->parent_);
    }
    return {};
}

NodeId Engine::HandlerFor(NodeId hit) const {
    NodeId handler;
    for (NodeId id = hit; !id.IsNull();) {
        const Node* n = NodeAt(id);
        if (!n)
            break;
        if (!n->interactable)
            return {};  // a non-interactable group swallows the tap
        if (handler.IsNull()) {
            for (BehaviourId b : n->behaviours_) {
                const Behaviour* beh = GetBehaviour(b);
                if (beh && beh->enabled_ && beh->onEnableCalled_ && beh->WantsPointer()) {
                    handler = id;
                    break;
                }
            }
        }
        id = n->parent_;
    }
    return handler;
}

void Engine::DispatchInput() {
    inputWork_.clear();
    inputWork_.swap(inputQueue_);
    auto deliver = [this](NodeId target, PointerEvent ev,
                          void (Behaviour::*fn)(const PointerEvent&)) {
        const Node* n = NodeAt(target);
        if (!n)
            return;
        ev.target = target;
        std::vector<BehaviourId> ids = n->behaviours_;
        for (BehaviourId id : ids) {
            Behaviour* b = GetBehaviour(id);
            if (b && b->enabled_ && b->onEnableCalled_ && b->WantsPointer())
                (b->*fn)(ev);
        }
    };
    for (const InputEvent& in : inputWork_) {
        if (in.type == InputEvent::Type::Text) {
            if (Behaviour* b = GetBehaviour(focus_); b && b->enabled_ && b->onEnableCalled_)
                b->OnTextInput(in.text);
            continue;
        }
        if (in.type == InputEvent::Type::Scroll) {
            PointerEvent ev;
            ev.screen = ev.pressScreen = in.position;
            ev.scroll = in.scroll;
            ev.hit = HitTest(in.position);
            deliver(DragHandlerFor(HandlerFor(ev.hit)), ev, &Behaviour::OnScroll);
            continue;
        }
        if (in.type == InputEvent::Type::Key) {
            if (in.down) {
                if (Behaviour* b = GetBehaviour(focus_); b && b->enabled_ && b->onEnableCalled_)
                    b->OnKeyDown(in.key);
                keysDown_.push_back(in.key);
                if (!GetKey(in.key))
                    keysHeld_.push_back(in.key);
            } else {
                keysUp_.push_back(in.key);
                keysHeld_.erase(std::remove(keysHeld_.begin(), keysHeld_.end(), in.key),
                                keysHeld_.end());
            }
            continue;
        }
        auto state = std::find_if(pointers_.begin(), pointers_.end(),
                                  [&](const PointerState& s) { return s.id == in.pointerId; });
        PointerEvent ev;
        ev.pointerId = in.pointerId;
        ev.screen = in.position;
        if (in.type == InputEvent::Type::Down) {
            if (state != pointers_.end())
                pointers_.erase(state);
            PointerState s;
            s.id = in.pointerId;
            s.hit = HitTest(in.position);
            s.target = HandlerFor(s.hit);
            s.press = s.last = in.position;
            if (Behaviour* f = GetBehaviour(focus_); f && f->node() != s.target)
                SetFocus({});  // a press elsewhere ends typing
            pointers_.push_back(s);
            ev.pressScreen = in.position;
            ev.hit = s.hit;
            deliver(s.target, ev, &Behaviour::OnPointerDown);
            continue;
        }
        if (state == pointers_.end())
            continue;  // move or release without a press
        PointerState s = *state;
        ev.delta = in.position - s.last;
        ev.pressScreen = s.press;
        ev.hit = s.hit;
        state->last = in.position;
        if (in.type == InputEvent::Type::Move) {
            if (!s.dragging && Length(in.position - s.press) >= dragThresholdPx) {
                state->dragging = true;
                state->dragTarget = s.dragTarget = DragHandlerFor(s.target);
                // A press handed on is over for the tap target (a button lets go of its look).
                if (s.dragTarget != s.target)
                    deliver(s.target, ev, &Behaviour::OnPointerUp);
                deliver(s.dragTarget, ev, &Behaviour::OnBeginDrag);
            }
            auto again = std::find_if(pointers_.begin(), pointers_.end(),
                                      [&](const PointerState& x) { return x.id == in.pointerId; });
            if (again != pointers_.end() && again->dragging)
                deliver(again->dragTarget, ev, &Behaviour::OnDrag);
            continue;
        }
        // Up
        pointers_.erase(state);
        if (!s.dragging || s.dragTarget == s.target)
            deliver(s.target, ev, &Behaviour::OnPointerUp);
        if (s.dragging) {
            deliver(s.dragTarget, ev, &Behaviour::OnEndDrag);
        } else if (!s.target.IsNull() && HandlerFor(HitTest(in.position)) == s.target) {
            deliver(s.target, ev, &Behaviour::OnPointerClick);
        }
    }
}

}  // namespace engine
