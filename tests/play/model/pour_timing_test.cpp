#include "play/model/pour_timing.h"

#include <gtest/gtest.h>

#include "play/model/tube_layers.h"

namespace {

TEST(PourTiming, DurationsWithAndWithoutTripleSpeed) {
    struct Case {
        bool x3;
        float travel, pour, waveHide;
    };
    // Pouring 2 layers with timeMove 0.3 and timeFill 0.5.
    for (const Case& c :
         {Case{false, 0.3f, 1.0f, 0.9f}, Case{true, 0.1f, 1.0f / 3, 1.0f / 3 - 0.1f}}) {
        SCOPED_TRACE(c.x3);
        EXPECT_FLOAT_EQ(gameplay::TravelTime(0.3f, c.x3), c.travel);
        const float pour = gameplay::PourTime(0.5f, 2, c.x3);
        EXPECT_FLOAT_EQ(pour, c.pour);
        EXPECT_NEAR(gameplay::WaveHideDelay(pour), c.waveHide, 1e-6);
        EXPECT_FLOAT_EQ(gameplay::WaveGrowTimeMove(0.3f, c.x3), c.travel);
    }
    EXPECT_FLOAT_EQ(gameplay::WaveHideDelay(gameplay::PourTime(0.05f, 1, false)), 0);
}

TEST(PourTiming, FillSpeedFillsOneLayerPerTimeFillPerPour) {
    for (int capacity : {3, 4, 5}) {
        for (bool x3 : {false, true}) {
            const float v = gameplay::DefaultSpeedFill(capacity, 0.5f, x3);
            const float layerTime = (1.0f / capacity) / v;
            EXPECT_FLOAT_EQ(layerTime, x3 ? 0.5f / 3 : 0.5f) << capacity;
        }
    }
}

TEST(PourTiming, OverlappingPoursDoubleTheSpeedAndFinishOnlyAtTheLast) {
    gameplay::IncomingPours t;
    const float v = gameplay::DefaultSpeedFill(4, 0.5f, false);
    t.Reserve();
    t.StartFlow(v);
    t.Reserve();  // second source committed while the first pours
    EXPECT_FLOAT_EQ(t.speedFill, v);
    t.StartFlow(v);
    EXPECT_FLOAT_EQ(t.speedFill, 2 * v);
    EXPECT_EQ(t.countBottleinFill, 2);
    EXPECT_FALSE(t.EndFlow(v));  // first ends: no finish test yet
    EXPECT_TRUE(t.isFilling);
    EXPECT_FLOAT_EQ(t.speedFill, v);
    EXPECT_FALSE(t.Stalled());
    EXPECT_TRUE(t.EndFlow(v));
    EXPECT_FALSE(t.isFilling);
    EXPECT_EQ(t.speedFill, 0);
    EXPECT_EQ(t.countBottleinFill, 0);

    // A pour committed but still travelling while the flowing one ends.
    gameplay::IncomingPours u;
    u.Reserve();
    u.StartFlow(v);
    u.Reserve();
    EXPECT_FALSE(u.EndFlow(v));
    EXPECT_TRUE(u.Stalled());
}

TEST(PourTiming, AngleLookupsByEmptySlots) {
    const std::vector<float> ccw{10, 20, 30, 40, 50};
    const std::vector<float> cw{11, 21, 31, 41, 51};
    struct Case {
        int empty, slots;
        float angle;
    };
    const Case cases[] = {
        {0, 4, 10}, {2, 4, 30}, {4, 4, 50}, {5, 4, 0},  // outside the table: 0
        {0, 3, 10}, {3, 3, 40},                         // 3 slots: k + 0
        {0, 1, 30}, {1, 1, 40},                         // extra tube of 1 slot: k + 2
        {0, 2, 20}, {2, 2, 40},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(gameplay::TiltAngle(ccw, c.empty, c.slots), c.angle)
            << c.empty << " of " << c.slots;
    }
    // Clockwise starts negative and ends at 360 - b; counter-clockwise is positive.
    const float cwStart = gameplay::StartRotation(ccw, cw, true, 1, 4);
    EXPECT_FLOAT_EQ(cwStart, -21);
    EXPECT_FLOAT_EQ(gameplay::EndRotation(ccw, cw, 360 + cwStart, 1, 2, 4), 360 - 41);
    const float ccwStart = gameplay::StartRotation(ccw, cw, false, 0, 4);  // full source
    EXPECT_FLOAT_EQ(ccwStart, 10);
    EXPECT_FLOAT_EQ(gameplay::EndRotation(ccw, cw, ccwStart, 0, 3, 4), 40);
    EXPECT_FLOAT_EQ(gameplay::ReturnRotation(319), 360);
    EXPECT_FLOAT_EQ(gameplay::ReturnRotation(40), 0);
    EXPECT_FLOAT_EQ(gameplay::TiltFromUpright(319), 41);
    EXPECT_TRUE(gameplay::TiltsClockwise(0.01f));
    EXPECT_FALSE(gameplay::TiltsClockwise(0));
}

TEST(PourTiming, LiftAndWave) {
    EXPECT_FLOAT_EQ(gameplay::LiftedY(320, 2), 370);
    EXPECT_FLOAT_EQ(gameplay::WaveSpeedFor(300), -500);
    EXPECT_FLOAT_EQ(gameplay::WaveSpeedFor(30), 500);
    EXPECT_FLOAT_EQ(gameplay::AdvanceWaveOffset(1590, 500, 0.1f), 40);
    EXPECT_FLOAT_EQ(gameplay::AdvanceWaveOffset(10, -500, 0.1f), 1560);
}

TEST(TubeLayers, LayersAtRest) {
    const gameplay::TubeMetrics c4{4, 400};
    struct Case {
        std::vector<int32_t> ids;
        float value;
        bool finished;
    };
    const Case cases[] = {
        {{1, 2, 0, 0}, 0.5f, false}, {{3, 3, 3, 3}, 1, true}, {{3, 3, 3, 2}, 1, false},
        {{0, 0, 0, 0}, 0, false},    {{5}, 0.25f, false},     {{100, 100, 4, 0}, 0.75f, false},
    };
    for (const Case& c : cases) {
        const auto l = gameplay::LayersAtRest(c.ids, 8, c4);
        ASSERT_EQ(l.layers.size(), 8u);
        EXPECT_FLOAT_EQ(l.valueWaterCurrent, c.value);
        EXPECT_EQ(l.isFinish, c.finished);
        for (size_t i = 0; i < 8; ++i) {
            const bool filled = i < c.ids.size() && c.ids[i] != 0;
            EXPECT_EQ(l.layers[i].shown, filled) << i;
            EXPECT_FLOAT_EQ(l.layers[i].height, filled ? 100 : 0) << i;
            EXPECT_EQ(l.layers[i].mark, filled && c.ids[i] == 100) << i;
        }
    }
    // Capacity 5 with the same column: layers 80 high.
    EXPECT_FLOAT_EQ(gameplay::LayersAtRest({1, 1, 0, 0, 0}, 8, {5, 400}).layers[0].height, 80);
}

TEST(TubeLayers, FillingRaisesTheLevelLayerByLayer) {
    const gameplay::TubeMetrics c4{4, 400};
    std::vector<float> h{100, 0, 0, 0};
    gameplay::ApplyFillLevel(h, 0.25f + 0.125f, c4);  // halfway through layer 1
    EXPECT_FLOAT_EQ(h[0], 100);
    EXPECT_NEAR(h[1], 50, 1e-3);
    EXPECT_FLOAT_EQ(h[2], 0);
    gameplay::ApplyFillLevel(h, 0.75f, c4);
    EXPECT_FLOAT_EQ(h[1], 100);
    EXPECT_FLOAT_EQ(h[2], 100);
    EXPECT_NEAR(h[3], 0, 1e-3);
}

TEST(TubeLayers, LevelKeepingWhileTilted) {
    EXPECT_FLOAT_EQ(gameplay::TiltedLayerHeight(100, 0, true), 100);
    EXPECT_NEAR(gameplay::TiltedLayerHeight(100, 90, true), 50, 1e-4);
    EXPECT_NEAR(gameplay::TiltedLayerHeight(100, 90, false), 20, 1e-4);
    EXPECT_NEAR(gameplay::TiltedLayerHeight(100, 60, false), 60, 1e-4);
    // Box at world y 1.0, scale 2: 100 board units reach world 1.5.
    EXPECT_FLOAT_EQ(gameplay::ClampToMouth(100, 1.0f, 2.0f, 2, 100), 100);  // below the limit
    EXPECT_FLOAT_EQ(gameplay::ClampToMouth(100, 1.0f, 1.2f, 2, 100), 40);
    EXPECT_FLOAT_EQ(gameplay::ClampToMouth(100, 1.0f, 0.5f, 2, 100), 0);
    EXPECT_EQ(gameplay::StackLayerBoxes(-200, {100, 50, 100}),
              (std::vector<float>{-200, -100, -50}));
}

}  // namespace
