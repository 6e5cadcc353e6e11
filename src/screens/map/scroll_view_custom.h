#pragma once
// The level map's endless list: a fixed pool of rows (RowMapChilControl)
// that move with the finger, keep their momentum after a fling and slow by
// themselves; a row that leaves one end is handed the next line at the
// other. Rows wrap in the order they stand on screen, however far a frame
// moves, so lines always read top to bottom in order. The list stops at its
// first line (and at the last level there is); the pool is grown, once, to
// cover the visible height of the window it is shown in.
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/tasks.h"
#include "engine/ui/momentum.h"
#include "screens/map/map_chil_control.h"

struct MapChil;

namespace gameplay {

class RowMapChilControl;

class ScrollViewCustom : public engine::Behaviour {
  public:
    engine::NodeId myrectTrs;    // the visible area: this node (give it a mask)
    engine::NodeId rowTemplate;  // a hidden row holding one tile; copies are the rows
    std::vector<engine::Ref<RowMapChilControl>> rectRowTrs;  // the pool, P rows
    float highRow = 140;                                     // row height
    int poolRows = 8;  // P as authored; grown to cover the visible height
    bool isDrag = false;
    float deltaMoveY = 0;  // this frame's move, in the list's units
    float hightGrid = 0;   // highRow × P
    float topPos = 0, bottomPos = 0;
    float limitPosTop = 0;   // the first row's highest place (its top place)
    int minRow = 0;          // line shown by the top row of the pool
    int highestLevel = 0;    // tile index of the highest level reached
    int currentlevel = 0;    // tile index of the current level
    bool isInit = false;     // the list moves only while true
    int tileCount = 0;       // tiles there are levels for (0: no end)
    float wheelRows = 1.0f;  // rows one wheel notch travels
    // The fastest a fling moves, in rows a second: each row that comes into
    // view draws five new numbers, and at this speed (1.5 rows a frame at
    // 60 frames a second) the software renderer keeps its frame budget.
    float maxRowsPerSecond = 90.0f;
    engine::MomentumDef momentumDef;  // its maxSpeed is set from maxRowsPerSecond
    MapLook look;
    // A tile's record (null: none); default: the scene's DataLevelManager.
    std::function<const MapChil*(int index)> records;
    // A tap on an open tile.
    std::function<void(int index)> onChoose;

    // Places the rows around the current level, from the stored progress.
    void Init();
    // Moves to the current level: every row refilled with its shrink and
    // grow, the list still for 1.1 s of it.
    void GoToLocation();
    // Stops all movement, and a go-to-current-level move under way.
    void Deactive();
    // Moves the rows by `dy` units (up when positive) within the list's ends.
    void Move(float dy);

    // The row `k`-th from the top on screen (0: the top row), or null.
    RowMapChilControl* RowAt(int k) const;
    int PoolSize() const { return static_cast<int>(rectRowTrs.size()); }
    float RowY(int k) const;  // its place, from the visible area's centre
    float ViewHeight() const;
    bool moving() const { return momentum_.moving(); }
    float speed() const { return momentum_.speed(); }
    bool goingToLocation() const { return !goTask_.IsNull(); }
    // Rows a pool needs so that the visible height is covered wherever the
    // rows stand between two wraps.
    static int RowsToCover(float viewHeight, float rowHeight);

    void Update(float dt) override;
    void OnDisable() override;
    void OnScreenResized() override;
    bool WantsPointer() const override { return true; }
    void OnBeginDrag(const engine::PointerEvent& ev) override;
    void OnDrag(const engine::PointerEvent& ev) override;
    void OnEndDrag(const engine::PointerEvent& ev) override;
    void OnScroll(const engine::PointerEvent& ev) override;
    const char* TypeName() const override { return "ScrollViewCustom"; }

  private:
    void Prepare();
    void EnsurePool();
    void Measure();
    void Place(float firstY, bool animated);
    float EndsClamp(float dy) const;
    void Shift(float dy);
    void ShowRowsInView();
    float ToUnits(engine::Vec2 screenDelta) const;
    engine::NodeId RowNode(int k) const;
    int LastLine() const;

    engine::Momentum momentum_;
    int top_ = 0;  // pool index of the top row on screen
    engine::TaskId goTask_;
    bool prepared_ = false;
};

}  // namespace gameplay
