#pragma once
// Places the active children of its node in a grid of equal cells, row by
// row from the top, the block centred across the node. It lays out again
// when the number of active children or the node's width changes (nothing
// is done on frames where neither changes), or on Arrange().
#include <cstdint>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace engine {

class GridLayout : public BehaviourOf<GridLayout> {
  public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    float paddingTop = 0;
    int columns = 0;  // 0: as many as fit the node's width

    void Arrange();
    int ColumnCount() const;
    // Height of the laid-out block (rows × cells, spacing between), for a scroll content.
    float contentHeight() const { return contentHeight_; }

    void Start() override { Arrange(); }
    void Update(float) override;
    const char* TypeName() const override { return "GridLayout"; }

  private:
    uint64_t Signature() const;  // which children are active, in order
    uint64_t lastSignature_ = 0;
    float lastWidth_ = -1;
    float contentHeight_ = 0;
};

}  // namespace engine
