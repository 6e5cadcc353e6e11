#pragma once
// One JSON line describing the running board, for the headless session tool
// and the scenario tests: every key is the field or stored key it shows.
#include <string>

#include "base/json.h"

namespace gameplay {

class GameplayManager;

// {"time":..,"tubes":[{"idWater":[..],"isFinish":..,"isWorking":..,"isFilling":..,
//  "countBottleinFill":..,"speedFill":..,"valueWaterCurrent":..,"position":[x,y],"angle":..,
//  "waterFall":..,"waveControl":..,"waveScaleY":..},
//  ..],"currentPickup":i|-1,"isWinning":..,"isHinting":..,
//  "isX3Time":..,"listUndo":n,"current_level1":..,"highest_level":..,"currentLevel":".."}
// Positions are board units in the board container's frame; angles degrees.
base::Json DumpBoard(const GameplayManager& gm);
std::string DumpBoardLine(const GameplayManager& gm);

}  // namespace gameplay
