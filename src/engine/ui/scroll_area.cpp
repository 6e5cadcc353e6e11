#include "engine/ui/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "engine/ease.h"
#include "engine/engine.h"

namespace engine {

void ScrollArea::EnsureBase() {
    // The content's place at the first move is the first page's place.
    if (baseKnown_)
        return;
    if (const Node* c = engine().TryGet(content)) {
        baseX_ = c->position.x;
        baseKnown_ = true;
    }
}

float ScrollArea::PageStep() const {
    if (pageWidth > 0)
        return pageWidth;
    const Node* n = engine().TryGet(node());
    return n && n->size.x > 0 ? n->size.x : 1.0f;
}

int ScrollArea::PageCount() const {
    if (pageCount > 0)
        return pageCount;
    const Node* c = engine().TryGet(content);
    const float w = c ? c->size.x : 0.0f;
    return std::max(1, static_cast<int>(std::lround(w / PageStep())));
}

float ScrollArea::MaxOffset() const {
    if (paging)
        return (PageCount() - 1) * PageStep();
    const Node* n = engine().TryGet(node());
    const Node* c = engine().TryGet(content);
    return n && c ? std::max(0.0f, c->size.x - n->size.x) : 0.0f;
}

float ScrollArea::ToUnits(Vec2 screenDelta) const {
    const Engine& e = engine();
    const Node* c = e.TryGet(content);
    const NodeId frame = c ? c->parent() : node();
    const Space space = e.SpaceOf(node());
    const Vec2 a = e.WorldToLocal(frame, e.ScreenToSpace(space, {0, 0}));
    const Vec2 b = e.WorldToLocal(frame, e.ScreenToSpace(space, screenDelta));
    return b.x - a.x;
}

void ScrollArea::Place() {
    EnsureBase();
    if (Node* c = engine().TryGet(content))
        c->position.x = baseX_ - offset_;
    if (paging) {
        const int p =
            std::clamp(static_cast<int>(std::lround(offset_ / PageStep())), 0, PageCount() - 1);
        if (p != page_) {
            page_ = p;
            if (onPageChanged)
                onPageChanged(page_);
        }
    }
}

void ScrollArea::SetOffset(float offset) {
    settling_ = false;
    offset_ = std::clamp(offset, 0.0f, MaxOffset());
    Place();
}

void ScrollArea::SettleTo(float target) {
    target = std::clamp(target, 0.0f, MaxOffset());
    if (settleTime <= 0 || target == offset_) {
        SetOffset(target);
        return;
    }
    settling_ = true;
    from_ = offset_;
    to_ = target;
    t_ = 0;
}

void ScrollArea::ScrollToPage(int page, bool animate) {
    const float target = std::clamp(page, 0, PageCount() - 1) * PageStep();
    if (animate)
        SettleTo(target);
    else
        SetOffset(target);
}

void ScrollArea::Update(float dt) {
    if (!settling_ || dragging_)
        return;
    t_ += dt;
    const float k = std::min(1.0f, t_ / settleTime);
    offset_ = from_ + (to_ - from_) * Evaluate(Ease::OutQuad, k);
    if (k >= 1.0f) {
        offset_ = to_;
        settling_ = false;
    }
    Place();
}

void ScrollArea::OnBeginDrag(const PointerEvent& ev) {
    dragging_ = true;
    settling_ = false;
    dragStartOffset_ = offset_;
    dragStartPage_ = page_;
    if (onBeginDrag)
        onBeginDrag(ev);
}

void ScrollArea::OnDrag(const PointerEvent& ev) {
    // The content follows the finger; past an end it moves at a third.
    float next = offset_ - ToUnits(ev.delta);
    const float max = MaxOffset();
    if (next < 0 || next > max) {
        const float over = next < 0 ? next : next - max;
        next = (next < 0 ? 0 : max) + over / 3.0f;
    }
    offset_ = next;
    Place();
    if (onDrag)
        onDrag(ev);
}

void ScrollArea::OnEndDrag(const PointerEvent& ev) {
    dragging_ = false;
    if (paging) {
        const float moved = offset_ - dragStartOffset_;
        int target = dragStartPage_;
        if (moved > swipeFraction * PageStep())
            target = dragStartPage_ + std::max(1, static_cast<int>(moved / PageStep() + 0.5f));
        else if (moved < -swipeFraction * PageStep())
            target = dragStartPage_ - std::max(1, static_cast<int>(-moved / PageStep() + 0.5f));
        ScrollToPage(target);
    } else {
        SettleTo(offset_);
    }
    if (onEndDrag)
        onEndDrag(ev);
}

void ScrollArea::OnScroll(const PointerEvent& ev) {
    // Wheel down (towards the user) or right goes forward.
    const float notches = ev.scroll.x - ev.scroll.y;
    if (notches == 0)
        return;
    if (paging) {
        const int base = settling_ ? static_cast<int>(std::lround(to_ / PageStep())) : page_;
        ScrollToPage(base + (notches > 0 ? 1 : -1));
    } else {
        SettleTo((settling_ ? to_ : offset_) + notches * wheelStep);
    }
}

}  // namespace engine
