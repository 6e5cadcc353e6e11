// Where a pouring tube is held and where its stream runs, as plain geometry.
#include "play/board/pour_geometry.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;
using gameplay::BoardRect;

std::vector<Vec2> Square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(PourGeometry, OverlapAreaOfAConvexPolygonAndARectangle) {
    struct Case {
        const char* name;
        std::vector<Vec2> polygon;
        BoardRect rect;
        float area;
    };
    const Case cases[] = {
        {"inside", Square(1, 1, 2, 3), {0, 0, 10, 10}, 2},
        {"apart", Square(20, 20, 30, 30), {0, 0, 10, 10}, 0},
        {"touching edge", Square(10, 0, 12, 10), {0, 0, 10, 10}, 0},
        {"half over", Square(5, 5, 15, 15), {0, 0, 10, 10}, 25},
        {"clockwise order", {{5, 15}, {15, 15}, {15, 5}, {5, 5}}, {0, 0, 10, 10}, 25},
        {"triangle corner", {{0, 0}, {20, 0}, {0, 20}}, {0, 0, 10, 10}, 100},
        {"rectangle inside it", Square(-5, -5, 15, 15), {0, 0, 10, 10}, 100},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gameplay::OverlapArea(c.polygon, c.rect), c.area, 1e-3f) << c.name;
}

TEST(PourGeometry, PlacedPolygonTurnsAboutItsPivotOntoThePoint) {
    const auto p = gameplay::PlacePolygon({{1, 0}, {1, 1}}, {1, 0}, 90, {5, 5});
    EXPECT_NEAR(p[0].x, 5, 1e-5f);
    EXPECT_NEAR(p[0].y, 5, 1e-5f);
    // (0, 1) from the pivot turns counter-clockwise to (-1, 0).
    EXPECT_NEAR(p[1].x, 4, 1e-5f);
    EXPECT_NEAR(p[1].y, 5, 1e-5f);
}

// A glass 258 x 460 held by its right lip over a mouth at y 230 of a tube at
// x 0, tilted clockwise (the body to the left, towards a neighbour).
gameplay::PourScene Scene(float neighbourX, bool ceiling) {
    gameplay::PourScene s;
    s.glass = gameplay::GlassPolygon(258, 460);
    s.pivot = {120, 230};
    s.lipX = -40;
    s.mouthY = 230;
    s.obstacles.push_back({-129, -230, 129, 230});  // the target itself
    s.obstacles.push_back({neighbourX - 129, -230, neighbourX + 129, 230});
    if (ceiling)
        s.obstacles.push_back({-600, 410, 600, 870});  // a row of tubes above
    s.minRaise = 6;
    s.maxRaise = 460;
    return s;
}

TEST(PourGeometry, TheLipIsHeldAsLowAsTheOtherTubesAllow) {
    // Clear of everything, and 2 units lower would not be.
    auto lowestClear = [](const gameplay::PourScene& s, float rot) {
        const float raise = gameplay::LipRaise(s, rot);
        auto covered = [&](float r) {
            const auto placed =
                gameplay::PlacePolygon(s.glass, s.pivot, rot, {s.lipX, s.mouthY + r});
            float a = 0;
            for (const BoardRect& o : s.obstacles)
                a += gameplay::OverlapArea(placed, o);
            return a;
        };
        EXPECT_EQ(covered(raise), 0) << rot;
        if (raise > s.minRaise + 2) {
            EXPECT_GT(covered(raise - 2), 0) << "not the lowest at " << rot;
        }
        return raise;
    };
    // Alone, only the target's own rim holds it up: nearly at the mouth when steep.
    const auto alone = Scene(-2000, false);
    EXPECT_LT(lowestClear(alone, -86), 20);
    // A neighbour under the body: higher, and higher the less the tube is tilted.
    const auto s = Scene(-378, false);
    const float steep = lowestClear(s, -86), shallow = lowestClear(s, -60);
    EXPECT_LT(steep, shallow);
    EXPECT_GT(shallow, gameplay::LipRaise(alone, -60));
}

TEST(PourGeometry, BetweenTwoRowsTheLipTakesTheRaiseThatCoversLeast) {
    const auto s = Scene(-378, true);
    const float raise = gameplay::LipRaise(s, -60);
    auto covered = [&](float r) {
        const auto placed = gameplay::PlacePolygon(s.glass, s.pivot, -60, {s.lipX, s.mouthY + r});
        float a = 0;
        for (const BoardRect& o : s.obstacles)
            a += gameplay::OverlapArea(placed, o);
        return a;
    };
    EXPECT_GT(covered(raise), 0) << "nothing is clear here";
    for (float r = s.minRaise; r <= s.maxRaise; r += 8)
        EXPECT_LE(covered(raise), covered(r) * 1.02f + 1) << r;
}

TEST(PourGeometry, TheLipOnlyGoesDownAsTheTubeTurnsOn) {
    const auto curve = gameplay::LipRaiseCurve(Scene(-378, false), -60, -86);
    ASSERT_EQ(curve.raise.size(), 5u);
    for (size_t i = 1; i < curve.raise.size(); ++i)
        EXPECT_LE(curve.raise[i], curve.raise[i - 1]);
    EXPECT_FLOAT_EQ(curve.At(-60), curve.raise.front());
    EXPECT_FLOAT_EQ(curve.At(-86), curve.raise.back());
    EXPECT_FLOAT_EQ(curve.At(-100), curve.raise.back()) << "past the end holds the last";
    const float mid = curve.At(-73);
    EXPECT_LE(mid, curve.raise.front());
    EXPECT_GE(mid, curve.raise.back());
}

TEST(PourGeometry, TheStreamFallsFromTheLipAndThinsAsItsLastFalls) {
    // Starting: the front leaves the lip and reaches the liquid.
    auto s = gameplay::StreamBetween(100, 0, 20, 0, 0);
    EXPECT_FLOAT_EQ(s.top, 100);
    EXPECT_FLOAT_EQ(s.bottom, 100);
    s = gameplay::StreamBetween(100, 0, 20, 0.5f, 0);
    EXPECT_FLOAT_EQ(s.bottom, 50);
    s = gameplay::StreamBetween(100, 0, 20, 1, 0);
    EXPECT_FLOAT_EQ(s.top, 100);
    EXPECT_FLOAT_EQ(s.bottom, 0);
    EXPECT_FLOAT_EQ(s.width, 20);
    // Ending: the top falls after it, the stream narrower.
    s = gameplay::StreamBetween(100, 0, 20, 1, 0.5f);
    EXPECT_LT(s.top, 100);
    EXPECT_GT(s.top, 0);
    EXPECT_LT(s.width, 20);
    s = gameplay::StreamBetween(100, 0, 20, 1, 1);
    EXPECT_FLOAT_EQ(s.top, s.bottom);
    // A liquid above the lip gives no stream rather than one upside down.
    s = gameplay::StreamBetween(0, 100, 20, 1, 0);
    EXPECT_LE(s.bottom, s.top);
}

}  // namespace
