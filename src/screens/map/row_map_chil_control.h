#pragma once
// One pooled row of the level map: N tiles side by side. Line L shows the
// tiles of index L × N to L × N + N − 1; the row is refilled whenever the
// list hands it another line, at once or with the tiles shrinking away and
// growing back (the go-to-current-level move).
#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/tasks.h"

struct MapChil;

namespace gameplay {

class MapChilControl;

class RowMapChilControl : public engine::Behaviour {
  public:
    static constexpr int kTilesPerRow = 5;

    std::vector<engine::Ref<MapChilControl>> mapChilControls;  // left to right
    engine::NodeId myRectTrs;                                  // this row's node
    engine::NodeId MyRectTrs() const { return myRectTrs; }
    // The record of a tile index (null: none); the list hands it in.
    std::function<const MapChil*(int index)> records;
    int tileCount = 0;  // tiles that hold a level: indexes below this (0: no limit)

    // Fills the row with line `indexLine`.
    void ReInit(int indexLine, int hightLevel);
    // The same, animated over `timeScale` seconds (real time): the tiles
    // shrink to nothing, take their new levels and grow back.
    void ReInit(int indexLine, int hightLevel, float timeScale);
    // Stops a running animated refill; the tiles stay at full size.
    void StopAnim();
    int line() const { return line_; }

    const char* TypeName() const override { return "RowMapChilControl"; }

  private:
    void Fill(int indexLine, int hightLevel, bool reScale);
    int line_ = -1;
    engine::TaskId task_;
};

}  // namespace gameplay
