#include "play/model/board_layout.h"

#include "play/model/coordinates.h"

namespace gameplay {
namespace {

int UpperRowCount(int n) {
    return n <= 5 ? n : n - n / 2;
}

float GapForRow(int k) {
    if (k <= 3)
        return 120;
    if (k <= 5)
        return 40;
    return 20;
}

}  // namespace

float GapForTubeCount(int n) {
    return GapForRow(UpperRowCount(n));
}

BoardLayout LayoutBoard(const BoardLayoutDef& def) {
    const int n = def.tubeCount < 0 ? 0 : def.tubeCount;
    BoardLayout out;
    out.dfwidthGrid = GapForTubeCount(n);
    out.widthBottle = def.dfwidthBottle;
    out.highBottle = def.dfhighBottle;
    out.widthGrid = out.dfwidthGrid;
    out.hightGrid = def.dfhightGrid;
    out.availableWidth = coords::ReferenceWidth(def.screenWidth, def.screenHeight);

    const int k = UpperRowCount(n);
    out.rowWidth = k * out.widthBottle + k * out.widthGrid * 1.45f;
    const float fit = out.rowWidth / out.availableWidth;
    out.scale = (out.rowWidth > out.availableWidth && fit >= kMinBoardScale) ? fit : kMinBoardScale;

    const float step = out.widthBottle + out.widthGrid;
    out.tubes.reserve(static_cast<size_t>(n));
    if (n <= 5) {
        out.upperCount = n;
        for (int i = 0; i < n; ++i) {
            out.tubes.push_back({step * (i - (n - 1) / 2.0f), 0.0f, BoardRow::Single});
        }
    } else {
        out.upperCount = k;
        out.lowerCount = n / 2;
        for (int i = 0; i < k; ++i) {
            out.tubes.push_back({step * (i - (k - 1) / 2.0f), out.hightGrid / 2, BoardRow::Upper});
        }
        for (int j = 0; j < out.lowerCount; ++j) {
            out.tubes.push_back(
                {step * (j - (out.lowerCount - 1) / 2.0f), -out.hightGrid / 2, BoardRow::Lower});
        }
    }
    return out;
}

}  // namespace gameplay
