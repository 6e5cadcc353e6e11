#pragma once
// Authored numbers of the play screen (assets/config/board.json), with the
// game's defaults when the file or a key is missing.
namespace gameplay {

struct PlayTuning {
    int count = 4;              // capacity before any level is loaded
    float hightBottle = 400;    // liquid column height, board units, for every capacity
    float timeFill = 0.5f;      // seconds to pour one layer
    float timeMove = 0.3f;      // seconds to travel to or from the pouring position
    float dfwidthBottle = 258;  // tube width used by the layout
    float dfhighBottle = 460;   // tube height (places the guides)
    float dfhightGrid = 640;    // vertical distance between the centres of the two rows
};

PlayTuning LoadPlayTuning();

}  // namespace gameplay
