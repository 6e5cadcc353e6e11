// Widgets through the SDL front end: radial fills, size tags, typed text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/ui/text_input.h"
#include "frontend/sdl_input.h"
#include "support/offscreen_engine.h"

namespace {

using engine::Vec2;

// Each test builds one node, steps the engine so that it is drawn, then judges the result by
// reading pixels back from the renderer.
class WidgetDrawing : public test_support::OffscreenEngineTest {
  protected:
    void SetUp() override {
        // A failed Open returns from here, before renderer_ and engine_ are used.
        ASSERT_NO_FATAL_FAILURE(Open(720, 1280));
        renderer_->InstallTextMeasure(*engine_);
    }
    bool Red(Vec2 canvas) {
        uint8_t px[4] = {};
        // Canvas points count from the middle of the 720x1280 screen with y up, pixels from the
        // top-left with y down: (-100, -100) is read at pixel (260, 740).
        SDL_Rect r{360 + static_cast<int>(std::lround(canvas.x)),
                   640 - static_cast<int>(std::lround(canvas.y)), 1, 1};
        // RGBA32 is red, green, blue, alpha in byte order on any machine, so px[0] is the red.
        SDL_RenderReadPixels(display_->renderer(), &r, SDL_PIXELFORMAT_RGBA32, px, 4);
        return px[0] > 200 && px[1] < 60 && px[2] < 60;
    }
    // Rows of the screen (canvas y) holding a red pixel, within |x| < 200.
    int RedRows() {
        int rows = 0;
        // Every second row is sampled, so the count is about half the height in pixels.
        for (int y = -200; y <= 200; y += 2) {
            bool any = false;
            for (int x = -200; x <= 200 && !any; x += 2)
                any = Red({static_cast<float>(x), static_cast<float>(y)});
            rows += any ? 1 : 0;
        }
        return rows;
    }
};

TEST_F(WidgetDrawing, ARadialFillSweepsClockwiseFromItsOrigin) {
    engine::NodeDef d;
    d.size = {400, 400};
    d.image = engine::Image{.color = {1, 0, 0, 1},
                            .fillMethod = engine::FillMethod::Radial360,
                            .fillOrigin = 0,
                            .fillAmount = 0.25f};
    engine::NodeId n = engine_->CreateNode(d);
    engine_->Step(1.0f / 60);
    // From the bottom, a quarter turn clockwise: the lower left quarter.
    EXPECT_TRUE(Red({-100, -100}));
    EXPECT_FALSE(Red({100, -100}));
    EXPECT_FALSE(Red({-100, 100}));
    EXPECT_FALSE(Red({100, 100}));
    // 0.6 of a turn is 216 degrees: past the left side and the top, ending 36 degrees beyond it.
    // (30, 180) lies about 9 degrees past the top, so it is filled; (100, -100), at 315 degrees,
    // is not.
    engine_->Get(n)->image->fillAmount = 0.6f;
    engine_->Step(1.0f / 60);
    EXPECT_TRUE(Red({-100, 100}));
    EXPECT_TRUE(Red({30, 180})) << "just past the top";
    EXPECT_FALSE(Red({100, -100}));
}

TEST_F(WidgetDrawing, ASizeTagDrawsItsPartLarger) {
    engine::NodeDef d;
    d.size = {600, 400};
    d.text = engine::Text{.text = "xX", .fontSize = 30, .color = {1, 0, 0, 1}};
    engine::NodeId n = engine_->CreateNode(d);
    engine_->Step(1.0f / 60);
    const int plain = RedRows();
    engine_->Get(n)->text->text = "x<size=150>X</size>";
    engine_->Step(1.0f / 60);
    const int tagged = RedRows();
    // Without this, text that drew nothing would make the next check pass with a single red row.
    EXPECT_GT(plain, 5);
    EXPECT_GT(tagged, plain * 3) << "the X is five times as tall";
}

TEST_F(WidgetDrawing, TypedTextReachesTheFocusedFieldAndStartsTextInput) {
    engine::NodeDef d;
    d.size = {400, 60};
    d.text = engine::Text{};
    engine::NodeId n = engine_->CreateNode(d);
    auto* field = engine_->AddBehaviour<engine::TextInput>(n);
    field->textNode = n;
    // SDL's text input follows the engine's focus only when synced, so each focus change below is
    // followed by a sync.
    frontend::SyncTextInput(*engine_);
    EXPECT_FALSE(SDL_IsTextInputActive());
    field->Focus();
    frontend::SyncTextInput(*engine_);
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    // SDL hands typed text over as UTF-8 in a fixed array; these four letters take seven bytes and
    // the terminator.
    std::snprintf(ev.text.text, sizeof ev.text.text, "%s", "nước");
    frontend::HandleEvent(ev, display_->window(), *engine_);
    engine_->Step(1.0f / 60);
    EXPECT_EQ(field->text, "nước");
    EXPECT_GT(engine_->MeasureText("nước", 40), 20.0f);
    engine_->SetFocus({});
    frontend::SyncTextInput(*engine_);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
