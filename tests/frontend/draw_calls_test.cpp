// On SDL's software renderer our own pixel loops draw the frame SDL drew:
// the same scene, drawn both ways, differs only at a few edges (SDL smooths
// scaled copies of smooth-scaled textures where ours take the nearest
// pixel, and covers slanted triangle edges by its own rule).
#include "frontend/draw_calls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "frontend/sdl_renderer.h"
#include "support/offscreen_engine.h"

namespace {

class DrawCallsTest : public test_support::OffscreenEngineTest {
  protected:
    std::vector<uint8_t> Drawn(bool own) {
        renderer_->SetOwnPixels(own);
        renderer_->SetStillLayer(false);
        engine_->renderer().Render(*engine_);
        EXPECT_EQ(renderer_->drewOwnPixels(), own);
        return WindowPixels();
    }
    // Pixels with a channel more than 2 apart.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            n += std::abs(a[i] - b[i]) > 2 || std::abs(a[i + 1] - b[i + 1]) > 2 ||
                 std::abs(a[i + 2] - b[i + 2]) > 2;
        return n;
    }
};

TEST_F(DrawCallsTest, OurLoopsDrawTheFrameSdlDraws) {
    ASSERT_NO_FATAL_FAILURE(Open(360, 640));
    if (!frontend::DrawsOwnPixels(display_->renderer()))
        GTEST_SKIP() << "the window's surface is not RGB888 or ARGB8888";
    // Each kind of drawing call: a background copied 1:1, a translucent
    // rectangle filled, a panel composed from nine pieces and faded, a
    // picture flipped and one scaled and tinted, a turned picture and a
    // radial fill as triangles, liquid cut by a glass, a text.
    Image({}, {720, 1280}, {1, 1, 1, 1}, "bg:0");
    Image({}, {500, 300}, {0.1f, 0.2f, 0.6f, 0.4f});
    const engine::NodeId panel = Image({}, {560, 400}, {1, 1, 1, 0.8f}, "ui/panel");
    engine_->SetLocalPosition(panel, {0, 300});
    const engine::NodeId flipped = Image({}, {120, 120}, {1, 1, 1, 1}, "ui/gem");
    engine_->SetLocalScale(flipped, {-1, 1});
    engine_->SetLocalPosition(flipped, {-200, -300});
    const engine::NodeId tinted = Image({}, {90, 90}, {0.9f, 0.5f, 0.2f, 0.7f}, "ui/star");
    engine_->SetLocalScale(tinted, {1.7f, 1.3f});
    engine_->SetLocalPosition(tinted, {200, -300});
    const engine::NodeId turned = Image({}, {160, 100}, {1, 1, 1, 1}, "ui/button");
    engine_->SetRotation(turned, 30);
    engine_->SetLocalPosition(turned, {-150, -500});
    const engine::NodeId clock = Image({}, {140, 140}, {0.2f, 0.9f, 0.3f, 1}, "ui/round");
    engine_->Get(clock)->image->fillMethod = engine::FillMethod::Radial360;
    engine_->Get(clock)->image->fillAmount = 0.35f;
    engine_->SetLocalPosition(clock, {170, -520});
    const engine::NodeId glass = Image({}, {258, 460}, {1, 1, 1, 1}, "tube/mask:classic");
    engine_->Get(glass)->image->mask = true;
    engine_->SetLocalScale(glass, {0.6f, 0.6f});
    engine_->SetRotation(glass, 20);
    Image(glass, {300, 200}, {0.9f, 0.1f, 0.1f, 1});
    engine::NodeDef text;
    text.size = {400, 60};
    text.text = engine::Text{};
    text.text->text = "Level 12";
    text.text->fontSize = 48;
    engine_->SetLocalPosition(engine_->CreateNode(text), {0, 560});
    // Pictures reach their size on screen over a few frames.
    for (int i = 0; i < 6; ++i)
        engine_->Step(1.0f / 60.0f);
    const std::vector<uint8_t> ours = Drawn(true), sdl = Drawn(false);
    // Edges only: of the scaled flipped gem (smoothed by SDL) and of the
    // turned pieces (a pixel in or out along a slanted edge), under 1%.
    EXPECT_LT(Differing(ours, sdl), 360 * 640 / 100);
    // And it is drawn at all: the flipped gem and the liquid are there.
    EXPECT_GT(Differing(ours, std::vector<uint8_t>(ours.size(), 0)), 360 * 640 / 2);
}

}  // namespace
