#pragma once
// A horizontal scroll area: its node is the viewport (give it a mask image),
// `content` the wide child that moves. Dragging moves the content (drags
// that start on buttons inside reach it too); with `paging`, the end of a
// drag settles on a page (a swipe past `swipeFraction` of a page goes on to
// the next one), and each wheel notch turns one page. Without paging the
// content stays within its ends and the wheel moves `wheelStep` units.
// Moves settle over `settleTime` game seconds, frame by frame (no tweens).
#include <functional>

#include "engine/behaviour.h"

namespace engine {

class ScrollArea : public BehaviourOf<ScrollArea> {
  public:
    NodeId content;
    bool paging = true;
    float pageWidth = 0;  // 0: the viewport's width
    int pageCount = 0;    // 0: from the content's width
    float swipeFraction = 0.15f;
    float wheelStep = 100.0f;
    float settleTime = 0.25f;
    std::function<void(const PointerEvent&)> onBeginDrag;
    std::function<void(const PointerEvent&)> onDrag;
    std::function<void(const PointerEvent&)> onEndDrag;
    std::function<void(int)> onPageChanged;

    // Scroll from the first page's place, in content units (0 .. MaxOffset()).
    float offset() const { return offset_; }
    float MaxOffset() const;
    int page() const { return page_; }
    int PageCount() const;
    void ScrollToPage(int page, bool animate = true);
    void SetOffset(float offset);  // at once, clamped
    bool dragging() const { return dragging_; }
    bool settling() const { return settling_; }

    void Update(float dt) override;
    void OnDisable() override { dragging_ = false; }
    bool WantsPointer() const override { return true; }
    void OnBeginDrag(const PointerEvent& ev) override;
    void OnDrag(const PointerEvent& ev) override;
    void OnEndDrag(const PointerEvent& ev) override;
    void OnScroll(const PointerEvent& ev) override;
    void RemapRefs(NodeRemap& map) override { map(content); }
    const char* TypeName() const override { return "ScrollArea"; }

  private:
    float PageStep() const;
    float ToUnits(Vec2 screenDelta) const;  // screen pixels -> content units along x
    void Place();
    void SettleTo(float target);
    void EnsureBase();
    bool baseKnown_ = false;
    float baseX_ = 0;
    float offset_ = 0;
    float dragStartOffset_ = 0;
    int dragStartPage_ = 0;
    int page_ = 0;
    bool dragging_ = false;
    bool settling_ = false;
    float from_ = 0, to_ = 0, t_ = 0;
};

}  // namespace engine
