#include "engine/ui/list_view.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace engine {

float ListView::Step() const {
    float h = rowHeight;
    if (h <= 0)
        if (const Node* t = engine().TryGet(rowTemplate))
            h = t->size.y;
    return std::max(1.0f, h + spacing);
}

float ListView::MaxOffset() const {
    const Node* n = engine().TryGet(node());
    const float view = n ? n->size.y : 0.0f;
    return std::max(0.0f, rowCount_ * Step() - spacing - view);
}

void ListView::Start() {
    Layout(false);
}

void ListView::EnsurePool() {
    Engine& e = engine();
    const Node* n = e.TryGet(node());
    if (!n || !e.TryGet(rowTemplate))
        return;
    if (e.ActiveSelf(rowTemplate))
        e.SetActive(rowTemplate, false);  // the template itself never shows
    const size_t want = static_cast<size_t>(std::ceil(n->size.y / Step())) + 1;
    while (pool_.size() < want) {
        NodeId row = e.Instantiate(rowTemplate, node());
        e.SetActive(row, false);
        pool_.push_back(row);
        shown_.push_back(-1);
    }
}

void ListView::Layout(bool refill) {
    EnsurePool();
    Engine& e = engine();
    const Node* n = e.TryGet(node());
    if (!n)
        return;
    const float step = Step();
    const float h = step - spacing;
    const int first = static_cast<int>(std::floor(offset_ / step));
    const int count = static_cast<int>(pool_.size());
    for (int k = 0; k < count; ++k) {
        // Each index keeps one pool slot (index mod pool size), so a row that
        // scrolls out at one end is the one that comes in at the other.
        const int index = first + ((k - first) % count + count) % count;
        NodeId row = pool_[k];
        Node* r = e.TryGet(row);
        if (!r)
            continue;
        if (index < 0 || index >= rowCount_) {
            if (r->activeSelf())
                e.SetActive(row, false);
            shown_[k] = -1;
            continue;
        }
        if (!r->activeSelf())
            e.SetActive(row, true);
        r->position.y = n->size.y / 2 - index * step + offset_ - h / 2;
        if (shown_[k] != index || refill) {
            shown_[k] = index;
            ++fills_;
            if (fill)
                fill(row, index);
        }
    }
}

void ListView::SetRowCount(int count) {
    rowCount_ = std::max(0, count);
    offset_ = std::clamp(offset_, 0.0f, MaxOffset());
    std::fill(shown_.begin(), shown_.end(), -1);
    Layout(false);
}

void ListView::Refresh() {
    Layout(true);
}

void ListView::SetOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, MaxOffset());
    Layout(false);
}

void ListView::ScrollToRow(int index) {
    SetOffset(static_cast<float>(std::max(0, index)) * Step());
}

NodeId ListView::RowFor(int index) const {
    for (size_t k = 0; k < pool_.size(); ++k) {
        if (shown_[k] == index)
            return pool_[k];
    }
    return {};
}

void ListView::OnDrag(const PointerEvent& ev) {
    const Engine& e = engine();
    const Space space = e.SpaceOf(node());
    const Vec2 a = e.WorldToLocal(node(), e.ScreenToSpace(space, {0, 0}));
    const Vec2 b = e.WorldToLocal(node(), e.ScreenToSpace(space, ev.delta));
    // Dragging up brings later rows in.
    SetOffset(offset_ + (b.y - a.y));
}

void ListView::OnScroll(const PointerEvent& ev) {
    SetOffset(offset_ - ev.scroll.y * (wheelStep > 0 ? wheelStep : Step()));
}

}  // namespace engine
