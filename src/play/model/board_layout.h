#pragma once
// Where the tubes of a level stand: the gap, the board reduction `scale`,
// one or two rows and each tube's resting position in board units.
#include <vector>

namespace gameplay {

// Row containers of the board: upper row, single row, lower row.
enum class BoardRow : int { Upper = 0, Single = 1, Lower = 2 };

struct BoardLayoutDef {
    int tubeCount = 0;
    float screenWidth = 720;  // only the aspect ratio matters
    float screenHeight = 1280;
    float dfwidthBottle = 258;
    float dfhighBottle = 460;
    float dfhightGrid = 640;
};

struct TubePlacement {
    float x = 0;  // board units, inside its row container
    float y = 0;
    BoardRow row = BoardRow::Single;
};

struct BoardLayout {
    float dfwidthGrid = 0;  // horizontal gap chosen for the tube count
    // The copies the layout works with.
    float widthBottle = 0;
    float highBottle = 0;
    float widthGrid = 0;
    float hightGrid = 0;
    float availableWidth = 0;          // screen width in screen units (screen 1280 high)
    float rowWidth = 0;                // width of the widest row
    float scale = 0;                   // the board container is scaled by 1 / scale
    int upperCount = 0;                // tubes in the upper (or single) row
    int lowerCount = 0;                // tubes in the lower row, 0 for one row
    std::vector<TubePlacement> tubes;  // in board order
};

// The lower bound of `scale`: the board is never drawn above 1/1.45 of its size.
inline constexpr float kMinBoardScale = 1.45f;

// The gap for n tubes (by the count in the widest row).
float GapForTubeCount(int n);

BoardLayout LayoutBoard(const BoardLayoutDef& def);

}  // namespace gameplay
