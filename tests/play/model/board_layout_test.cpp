#include "play/model/board_layout.h"

#include <gtest/gtest.h>

#include "play/model/coordinates.h"

namespace {

using gameplay::BoardRow;

gameplay::BoardLayoutDef Def(int n, float w = 720, float h = 1280) {
    gameplay::BoardLayoutDef d;
    d.tubeCount = n;
    d.screenWidth = w;
    d.screenHeight = h;
    d.dfwidthBottle = 258;
    d.dfhightGrid = 640;
    return d;
}

TEST(BoardLayout, GapRowsAndPositionsFor3To13Tubes) {
    struct Case {
        int n;
        float gap;
        int upper, lower;
    };
    const Case cases[] = {{3, 120, 3, 0}, {4, 40, 4, 0},  {5, 40, 5, 0}, {6, 120, 3, 3},
                          {7, 40, 4, 3},  {8, 40, 4, 4},  {9, 40, 5, 4}, {10, 40, 5, 5},
                          {11, 20, 6, 5}, {12, 20, 6, 6}, {13, 20, 7, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto l = gameplay::LayoutBoard(Def(c.n));
        EXPECT_FLOAT_EQ(l.dfwidthGrid, c.gap);
        EXPECT_FLOAT_EQ(l.widthGrid, c.gap);
        EXPECT_EQ(l.upperCount, c.upper);
        EXPECT_EQ(l.lowerCount, c.lower);
        ASSERT_EQ(static_cast<int>(l.tubes.size()), c.n);
        const float step = 258 + c.gap;
        EXPECT_FLOAT_EQ(l.rowWidth, c.upper * 258 + c.upper * c.gap * 1.45f);
        for (int i = 0; i < c.n; ++i) {
            const bool upper = i < c.upper;
            const int k = upper ? c.upper : c.lower;
            const int j = upper ? i : i - c.upper;
            EXPECT_FLOAT_EQ(l.tubes[i].x, step * (j - (k - 1) / 2.0f)) << i;
            if (c.lower == 0) {
                EXPECT_EQ(l.tubes[i].row, BoardRow::Single);
                EXPECT_FLOAT_EQ(l.tubes[i].y, 0);
            } else {
                EXPECT_EQ(l.tubes[i].row, upper ? BoardRow::Upper : BoardRow::Lower);
                EXPECT_FLOAT_EQ(l.tubes[i].y, upper ? 320 : -320);
            }
        }
    }
}

TEST(BoardLayout, ThreeTubesSitAtMinusStepZeroPlusStep) {
    const auto l = gameplay::LayoutBoard(Def(3));
    EXPECT_FLOAT_EQ(l.tubes[0].x, -378);
    EXPECT_FLOAT_EQ(l.tubes[1].x, 0);
    EXPECT_FLOAT_EQ(l.tubes[2].x, 378);
}

TEST(BoardLayout, ScaleIsTheFitWhenNarrowElse145) {
    // 7 tubes: row width 4 x (258 + 58) = 1264 screen units.
    const float w = 4 * (258 + 40 * 1.45f);
    struct Case {
        float available;  // screen width in screen units (screen 1280 high)
        float scale;
    };
    for (const Case& c : {Case{2000, 1.45f}, Case{w, 1.45f}, Case{w / 2, 2.0f},
                          Case{w / 1.45f, 1.45f}, Case{w / 1.5f, 1.5f}}) {
        const auto l = gameplay::LayoutBoard(Def(7, c.available, 1280));
        EXPECT_FLOAT_EQ(l.availableWidth, c.available);
        EXPECT_NEAR(l.scale, c.scale, 1e-5) << c.available;
    }
    // Only the aspect ratio of the screen counts.
    EXPECT_FLOAT_EQ(gameplay::LayoutBoard(Def(7, 1080, 1920)).availableWidth, 720);
}

TEST(Coordinates, ConversionsRoundTrip) {
    EXPECT_FLOAT_EQ(gameplay::coords::ReferenceWidth(1080, 2400), 576);
    EXPECT_FLOAT_EQ(gameplay::coords::kCameraHalfHeight, 6.4f);
    EXPECT_FLOAT_EQ(gameplay::coords::BoardToWorld(290, 1.45f), 2.0f);
    EXPECT_FLOAT_EQ(gameplay::coords::WorldToBoard(2.0f, 1.45f), 290);
    EXPECT_FLOAT_EQ(gameplay::coords::BoardToScreen(290, 1.45f), 200);
    EXPECT_FLOAT_EQ(gameplay::coords::ScreenToWorld(200), 2);
}

}  // namespace
