#pragma once
// A vertical list that recycles its rows: only the rows that fit the
// viewport (its node; give it a mask image) plus one exist, copied once from
// `rowTemplate`; scrolling moves them and hands a row that left one end to
// the other, calling `fill(row, index)` only when a row shows another index.
// Dragging (also from buttons inside the rows) and the wheel scroll it.
#include <functional>
#include <vector>

#include "engine/behaviour.h"

namespace engine {

class ListView : public BehaviourOf<ListView> {
  public:
    NodeId rowTemplate;   // hidden; its copies are the rows (children of this node)
    float rowHeight = 0;  // 0: the template's height
    float spacing = 0;
    float wheelStep = 0;  // 0: one row per notch
    std::function<void(NodeId row, int index)> fill;

    void SetRowCount(int count);
    int rowCount() const { return rowCount_; }
    // Fills every shown row again, where it is.
    void Refresh();
    // That row at the top (clamped to the list's ends).
    void ScrollToRow(int index);
    float offset() const { return offset_; }  // from the top, in the node's units
    float MaxOffset() const;
    void SetOffset(float offset);
    // The row showing `index`, or null when it is not shown.
    NodeId RowFor(int index) const;
    const std::vector<NodeId>& pool() const { return pool_; }
    int fills() const { return fills_; }  // calls of `fill`, for tests and benchmarks

    void Start() override;
    bool WantsPointer() const override { return true; }
    void OnDrag(const PointerEvent& ev) override;
    void OnScroll(const PointerEvent& ev) override;
    void RemapRefs(NodeRemap& map) override {
        map(rowTemplate);
        pool_.clear();
        shown_.clear();
    }
    const char* TypeName() const override { return "ListView"; }

  private:
    float Step() const;
    void EnsurePool();
    void Layout(bool refill);
    std::vector<NodeId> pool_;
    std::vector<int> shown_;  // index shown by each pool row (-1: none)
    int rowCount_ = 0;
    float offset_ = 0;
    int fills_ = 0;
};

}  // namespace engine
