#include "engine/camera.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

using engine::Camera;
using engine::Vec2;

TEST(Camera, ScreenWorldAndCanvasConversions) {
    Camera cam;
    cam.SetScreenSize(1080, 1920);
    cam.orthographicSize = 4.0f;
    EXPECT_FLOAT_EQ(cam.Aspect(), 0.5625f);
    Vec2 topRight = cam.ScreenToWorld({1080, 1920});
    EXPECT_FLOAT_EQ(topRight.y, 4.0f);
    EXPECT_FLOAT_EQ(topRight.x, 4.0f * 0.5625f);
    Vec2 back = cam.WorldToScreen(topRight);
    EXPECT_NEAR(back.x, 1080, 1e-3);
    EXPECT_NEAR(back.y, 1920, 1e-3);
    // On the design's own shape both canvases are 720 x 1280.
    EXPECT_FLOAT_EQ(cam.CanvasScale(), 1.5f);
    EXPECT_FLOAT_EQ(cam.CanvasSize().x, 720.0f);
    EXPECT_FLOAT_EQ(cam.ScreenToCanvas({0, 0}).y, -640.0f);
    EXPECT_FLOAT_EQ(cam.HeightCanvasSize().x, 720.0f);
    // A phone taller than the design: the UI canvas keeps its 720 width and
    // grows taller; the height canvas stays 1280 high and gets narrower.
    cam.SetScreenSize(1080, 2400);
    EXPECT_FLOAT_EQ(cam.CanvasSize().x, 720.0f);
    EXPECT_FLOAT_EQ(cam.CanvasSize().y, 1600.0f);
    EXPECT_FLOAT_EQ(cam.HeightCanvasSize().x, 576.0f);
    EXPECT_FLOAT_EQ(cam.CanvasToScreen({360, 800}).x, 1080.0f);
}

TEST(Camera, NodeOnABottomRightAnchorSitsAtTheScreenCorner) {
    engine::Engine e({.screenWidth = 900, .screenHeight = 1950});
    e.camera().orthographicSize = 3.191f;
    engine::NodeId n =
        e.CreateNode(engine::NodeDef{.name = "anchor", .space = engine::Space::World});
    e.SetWorldPosition(n, e.camera().ScreenToWorld({900.0f * 1, 1950.0f * 0}));
    Vec2 screen = e.NodeToScreen(n).Apply({0, 0});
    EXPECT_NEAR(screen.x, 900, 1e-2);
    EXPECT_NEAR(screen.y, 0, 1e-2);
}

TEST(Camera, BadScreenSizeIsRefused) {
    Camera cam;
    cam.SetScreenSize(0, 100);
    EXPECT_EQ(cam.ScreenWidth(), 720);
    EXPECT_EQ(cam.ScreenHeight(), 1280);
}

}  // namespace
