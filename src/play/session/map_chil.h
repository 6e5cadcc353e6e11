#pragma once
// The per-level record of one map position (level number = position + 1) and
// the list of them stored under "data_level_user".
#include <cstdint>
#include <vector>

#include "base/json.h"

struct MapChil {
    int32_t indexLEvelMap = -1;  // result badge (index into the map's badge pictures), -1 none
    int32_t countLose = 0;       // restarts in normal play
    int32_t countPlay = 0;       // times played
    int32_t indexLevel = -1;     // level file index chosen for this position, -1 not chosen yet

    int32_t& IndexLEvelMap() { return indexLEvelMap; }
    int32_t& CountLose() { return countLose; }
    int32_t& CountPlay() { return countPlay; }
    int32_t& IndexLevel() { return indexLevel; }

    friend bool operator==(const MapChil&, const MapChil&) = default;
};
WATERSORT_JSON_RECORD(MapChil, indexLEvelMap, countLose, countPlay, indexLevel)

struct DataLevelUse {
    std::vector<MapChil> mapChils;  // entry n belongs to level number n + 1

    std::vector<MapChil>& MapChils() { return mapChils; }
};
WATERSORT_JSON_RECORD(DataLevelUse, mapChils)
