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

// Worked by hand, not by the layout's formula: a tube is 258 wide; the row
// width is upper x (258 + 1.45 x gap) (4 tubes, gap 40: 4 x 316 = 1264);
// tubes step 258 + gap apart, each row centred on x = 0.
TEST(BoardLayout, GapRowsAndPositionsFor3To13Tubes) {
    struct Case {
        int n;
        float gap;
        int upper, lower;
        float rowWidth, step, firstX, firstLowerX;
    };
    const Case cases[] = {
        {3, 120, 3, 0, 1296, 378, -378, 0},    {4, 40, 4, 0, 1264, 298, -447, 0},
        {5, 40, 5, 0, 1580, 298, -596, 0},     {6, 120, 3, 3, 1296, 378, -378, -378},
        {7, 40, 4, 3, 1264, 298, -447, -298},  {8, 40, 4, 4, 1264, 298, -447, -447},
        {9, 40, 5, 4, 1580, 298, -596, -447},  {10, 40, 5, 5, 1580, 298, -596, -596},
        {11, 20, 6, 5, 1722, 278, -695, -556}, {12, 20, 6, 6, 1722, 278, -695, -695},
        {13, 20, 7, 6, 2009, 278, -834, -695},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const auto l = gameplay::LayoutBoard(Def(c.n));
        EXPECT_FLOAT_EQ(l.dfwidthGrid, c.gap);
        EXPECT_FLOAT_EQ(l.widthGrid, c.gap);
        EXPECT_EQ(l.upperCount, c.upper);
        EXPECT_EQ(l.lowerCount, c.lower);
        ASSERT_EQ(static_cast<int>(l.tubes.size()), c.n);
        EXPECT_NEAR(l.rowWidth, c.rowWidth, 1e-3);
        EXPECT_NEAR(l.tubes[0].x, c.firstX, 1e-3);
        EXPECT_NEAR(l.tubes[c.upper - 1].x, -c.firstX, 1e-3) << "the upper row is centred";
        if (c.lower > 0) {
            EXPECT_NEAR(l.tubes[c.upper].x, c.firstLowerX, 1e-3);
            EXPECT_NEAR(l.tubes[c.n - 1].x, -c.firstLowerX, 1e-3) << "the lower row is centred";
        }
        for (int i = 0; i < c.n; ++i) {
            const bool upper = i < c.upper;
            if (i + 1 < c.n && (i + 1 < c.upper) == upper) {
                EXPECT_NEAR(l.tubes[i + 1].x - l.tubes[i].x, c.step, 1e-3) << i;
            }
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
    const float w = 1264;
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
