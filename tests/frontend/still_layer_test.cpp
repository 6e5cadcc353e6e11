// The software renderer's still layer: a frame copied from it is the frame
// drawn item by item, and whatever changes under it (a pour under a popup's
// dimmer, a new window size) shows in the next frame.
#include "frontend/still_layer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/still_prefix.h"
#include "frontend/draw_calls.h"
#include "frontend/sdl_renderer.h"
#include "support/offscreen_engine.h"

namespace {

using engine::Vec2;

class StillLayerTest : public test_support::OffscreenEngineTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open(360, 640));
        // A board under a popup: background, a tube, a dimmer, a panel and a
        // button that keeps pulsing on top.
        bg_ = Image({}, {720, 1280}, {1, 1, 1, 1}, "bg:0");
        tube_ = Image({}, {80, 240}, {0.9f, 0.3f, 0.2f, 1}, "ui/round");
        Image({}, {720, 1280}, {0.04f, 0.06f, 0.16f, 0.62f});
        const engine::NodeId panel = Image({}, {560, 640}, {1, 1, 1, 1}, "ui/panel");
        pulse_ = Image(panel, {300, 90}, {1, 1, 1, 1}, "ui/button");
    }
    // Frames with the pulsing button moving, as a popup's animation does
    // (and the tube under the dimmer too, when asked).
    void Frames(int n, bool pulse = true, bool tube = false) {
        for (int i = 0; i < n; ++i) {
            if (pulse)
                engine_->Get(pulse_)->position.y = static_cast<float>((frame_ % 7) * 3 - 9);
            if (tube)
                engine_->Get(tube_)->position.x = static_cast<float>((frame_ % 5) * 10);
            ++frame_;
            engine_->Step(1.0f / 60.0f);
        }
    }
    // The same frame drawn item by item, for comparison.
    std::vector<uint8_t> DrawnWhole() {
        renderer_->SetStillLayer(false);
        engine_->renderer().Render(*engine_);
        std::vector<uint8_t> px = WindowPixels();
        renderer_->SetStillLayer(true);
        return px;
    }
    // Bytes that differ by more than a rounding.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += std::abs(a[i] - b[i]) > 2;
        return n +
               static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }

    engine::NodeId bg_, tube_, pulse_;
    int frame_ = 0;
};

TEST_F(StillLayerTest, AFrameCopiedFromTheLayerIsTheFrameDrawnItemByItem) {
    Frames(engine::StillPrefix::kFrames + 4);
    // Everything but the moving button comes from the layer.
    EXPECT_EQ(renderer_->stats().stillItems, 4);
    EXPECT_EQ(renderer_->stats().items, 1);
    const std::vector<uint8_t> cached = WindowPixels();
    EXPECT_EQ(Differing(cached, DrawnWhole()), 0);
}

TEST_F(StillLayerTest, AChangeUnderTheDimmerShowsInTheNextFrame) {
    Frames(engine::StillPrefix::kFrames + 4);
    ASSERT_EQ(renderer_->stats().stillItems, 4);
    // The tube under the dimmer starts to move (a pour under a popup).
    for (int i = 0; i < 6; ++i) {
        engine_->Get(tube_)->position.x += 20;
        Frames(1);
        EXPECT_LE(renderer_->stats().stillItems, 1) << "frame " << i;
        EXPECT_EQ(Differing(WindowPixels(), DrawnWhole()), 0) << "frame " << i;
    }
    // At rest again, the layer holds it where it stopped.
    Frames(engine::StillPrefix::kFrames + 1);
    EXPECT_EQ(renderer_->stats().stillItems, 4);
    EXPECT_EQ(Differing(WindowPixels(), DrawnWhole()), 0);
}

TEST_F(StillLayerTest, WhatMovesAgainAfterResting_GoesBackToThePictureBeforeIt) {
    // The layer grows in steps: the background, then the tube and the panel
    // as the tube comes to rest, then the button as it does (a map's list
    // resting between flings over its panel).
    Frames(engine::StillPrefix::kFrames + 4, true, true);
    ASSERT_EQ(renderer_->stats().stillItems, 1);
    Frames(engine::StillPrefix::kFrames + 2);
    ASSERT_EQ(renderer_->stats().stillItems, 4);
    Frames(engine::StillPrefix::kFrames + 2, false);
    ASSERT_EQ(renderer_->stats().stillItems, 5);
    // The button moves again: the picture from before it comes back whole,
    // nothing under it is drawn anew.
    engine_->Get(pulse_)->position.y += 5;
    engine_->Step(1.0f / 60.0f);
    EXPECT_EQ(renderer_->stats().stillItems, 4);
    EXPECT_EQ(renderer_->stats().items, 1);
    EXPECT_EQ(Differing(WindowPixels(), DrawnWhole()), 0);
    // What lies deeper moving goes back to the first picture, still right.
    Frames(1, true, true);
    EXPECT_EQ(renderer_->stats().stillItems, 1);
    EXPECT_EQ(Differing(WindowPixels(), DrawnWhole()), 0);
}

TEST_F(StillLayerTest, ANewWindowSizeDrawsTheLayerAnew) {
    Frames(engine::StillPrefix::kFrames + 4);
    ASSERT_EQ(renderer_->stats().stillItems, 4);
    SDL_SetWindowSize(display_->window(), 400, 900);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    engine_->SetScreenSize(400, 900);
    Frames(1);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(display_->renderer(), &w, &h);
    ASSERT_EQ(w, 400);
    EXPECT_EQ(Differing(WindowPixels(), DrawnWhole()), 0);
    Frames(engine::StillPrefix::kFrames + 4);
    EXPECT_EQ(renderer_->stats().stillItems, 4);
    EXPECT_EQ(Differing(WindowPixels(), DrawnWhole()), 0);
}

TEST_F(StillLayerTest, CopyingBackOnlyWhatTheLastFrameDrewOverTheLayerShowsTheSameFrame) {
    Frames(engine::StillPrefix::kFrames + 4);
    ASSERT_EQ(renderer_->stats().stillItems, 4);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(display_->renderer(), &w, &h);
    const long long whole = static_cast<long long>(w) * h;
    // Each frame against the same frame drawn again with the layer copied whole.
    auto same = [&](const char* what) {
        const long long copied = renderer_->stillCopiedPixels();
        const std::vector<uint8_t> partial = WindowPixels();
        renderer_->SetPartialStillCopy(false);
        engine_->renderer().Render(*engine_);
        EXPECT_EQ(renderer_->stillCopiedPixels(), whole);
        EXPECT_TRUE(partial == WindowPixels()) << what;
        renderer_->SetPartialStillCopy(true);
        return copied;
    };
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        EXPECT_LT(same("the button pulsing"), whole / 4);  // only around the button
    }
    // The popup's button moves far off and back, then goes: where it was
    // shows the layer again.
    engine_->Get(pulse_)->position = {150, -420};
    Frames(1, false);
    same("moved away");
    engine_->Get(pulse_)->position = {0, 0};
    Frames(1, false);
    same("moved back");
    engine_->SetActive(pulse_, false);
    Frames(1, false);
    same("hidden");
    Frames(1, false);
    EXPECT_EQ(same("hidden, a frame later"), 0);
    engine_->SetActive(pulse_, true);
    Frames(1);
    same("shown again");
    // Drawn through SDL over the frame (the developer overlay): copied whole.
    SDL_SetRenderDrawColor(display_->renderer(), 255, 0, 255, 255);
    const SDL_Rect spot{10, 20, 60, 40};
    SDL_RenderFillRect(display_->renderer(), &spot);
    frontend::MarkDrawnThroughSdl(display_->window());
    Frames(1);
    EXPECT_EQ(same("after the overlay"), whole);
    // A window event (exposed, resized) too.
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&ev);
    Frames(1);
    EXPECT_EQ(same("after a window event"), whole);
    Frames(1);
    EXPECT_LT(same("then as before"), whole / 4);
}

}  // namespace
