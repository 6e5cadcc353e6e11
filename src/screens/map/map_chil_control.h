#pragma once
// One tile of the level map: the level's number, its result badge and check
// mark once played, open for the highest level reached, locked beyond. A
// tap on a tile that is not locked chooses its level.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

struct MapChil;

namespace gameplay {

// The pictures tiles show, from DataConstant's map pictures.
struct MapLook {
    std::vector<std::string> badges;  // result badge pictures, by a record's badge number
    std::string tileOpen = "map/tile";
    std::string tileLocked = "map/tile";
    engine::Color openColor{0.37f, 0.78f, 0.95f, 1};
    engine::Color lockedColor{0.6f, 0.64f, 0.68f, 1};
    engine::Color openText{1, 1, 1, 1};
    engine::Color lockedText{0.88f, 0.9f, 0.92f, 1};
};

// The look of the shipped map: the badge pictures "map/badge<k>" for each of
// DataConstant's sprLevelMap entries, the tile tinted by sprbgLevelMap's fill.
MapLook DefaultMapLook();

class MapChilControl : public engine::Behaviour {
  public:
    int index = -1;  // tile index: level number - 1
    engine::NodeId txtLevel, objCheck, objLock, imgLevel, imgBg;
    bool isPlay = false;
    MapLook look;
    std::function<void(int index)> onChoose;  // a tap on a tile that is not locked

    // Sets the tile up for `_index` with its record (null: none) and the
    // highest level's index; `reScale` brings it back to full size.
    void Init(int _index, const MapChil* mapChil, int levelHighest, bool reScale);
    // Empties the tile (no level there): nothing shown, nothing to tap.
    void Clear();
    void Click();
    bool locked() const;
    bool badgeShown() const;
    bool checkShown() const;

    const char* TypeName() const override { return "MapChilControl"; }
};

}  // namespace gameplay
