// The SDL renderer on SDL's offscreen driver with the software renderer: what
// lands in which pixel, for masks (also turned), fills, unknown pictures and
// texts. The screen is 720 x 1280, so one canvas unit is one pixel.
#include "frontend/sdl_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/log.h"
#include "frontend/display.h"

namespace {

using engine::Vec2;

class SdlRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        frontend::DisplayDef d;
        d.width = 720;
        d.height = 1280;
        d.software = true;
        d.vsync = false;
        auto display = frontend::Display::Open(d);
        ASSERT_TRUE(display) << display.error();
        display_ = std::move(*display);
        auto r = frontend::SdlRenderer::Create(display_->renderer(), display_->font(),
                                               frontend::PictureBook::Load());
        ASSERT_TRUE(r) << r.error();
        renderer_ = r->get();
        engine::EngineDef ed;
        ed.renderer = std::move(*r);
        engine_ = std::make_unique<engine::Engine>(std::move(ed));
    }
    void TearDown() override {
        engine_.reset();
        display_.reset();
    }

    engine::NodeId Image(engine::NodeId parent, Vec2 size, engine::Color color,
                         std::string sprite = {}) {
        engine::NodeDef d;
        d.parent = parent;
        d.size = size;
        d.image = engine::Image{};
        d.image->color = color;
        d.image->sprite = std::move(sprite);
        return engine_->CreateNode(d);
    }
    // Canvas point (origin at the screen centre, y up) -> the pixel there.
    SDL_Color Pixel(Vec2 canvas) {
        const int x = 360 + static_cast<int>(std::lround(canvas.x));
        const int y = 640 - static_cast<int>(std::lround(canvas.y));
        uint8_t px[4] = {};
        SDL_Rect r{x, y, 1, 1};
        SDL_RenderReadPixels(display_->renderer(), &r, SDL_PIXELFORMAT_RGBA32, px, 4);
        return {px[0], px[1], px[2], px[3]};
    }
    void Draw() { engine_->Step(1.0f / 60.0f); }

    std::unique_ptr<frontend::Display> display_;
    frontend::SdlRenderer* renderer_ = nullptr;
    std::unique_ptr<engine::Engine> engine_;
};

bool IsRed(SDL_Color c) {
    return c.r > 240 && c.g < 20 && c.b < 20;
}

TEST_F(SdlRendererTest, LiquidStaysInsideATurnedGlass) {
    engine::NodeId glass = Image({}, {258, 460}, {1, 1, 1, 1}, "tube/mask:classic");
    engine_->Get(glass)->image->mask = true;
    engine_->SetRotation(glass, 60);
    Image(glass, {2000, 2000}, {1, 0, 0, 1});  // far wider than the glass, upright in it
    Draw();
    const float a = 60 * engine::kDegToRad;
    const Vec2 along{-std::sin(a), std::cos(a)};  // the glass's own up
    const Vec2 across{std::cos(a), std::sin(a)};
    EXPECT_TRUE(IsRed(Pixel({0, 0})));
    EXPECT_TRUE(IsRed(Pixel(along * 180)));
    EXPECT_TRUE(IsRed(Pixel(along * -150)));
    EXPECT_TRUE(IsRed(Pixel(across * 80)));
    // Inside the glass's screen box but outside the turned glass.
    EXPECT_FALSE(IsRed(Pixel(across * 140)));
    EXPECT_FALSE(IsRed(Pixel(across * -140)));
    EXPECT_FALSE(IsRed(Pixel(along * 250)));
    // The rounded bottom: the corner of the glass's rectangle stays dry.
    EXPECT_FALSE(IsRed(Pixel(along * -225 + across * 120)));
}

TEST_F(SdlRendererTest, AMaskFilledFromTheBottomCutsItsLiquidAtTheFill) {
    engine::NodeId glass = Image({}, {258, 460}, {1, 1, 1, 1}, "tube/mask:classic");
    engine::Image& img = *engine_->Get(glass)->image;
    img.mask = true;
    img.fillMethod = engine::FillMethod::Vertical;
    img.fillAmount = 0.5f;
    Image(glass, {2000, 2000}, {1, 0, 0, 1});
    Draw();
    EXPECT_TRUE(IsRed(Pixel({0, -100})));
    EXPECT_FALSE(IsRed(Pixel({0, 100})));
}

TEST_F(SdlRendererTest, HorizontalFillDrawsOnlyTheFilledPart) {
    engine::NodeId bar = Image({}, {400, 40}, {1, 0, 0, 1});
    engine::Image& img = *engine_->Get(bar)->image;
    img.fillMethod = engine::FillMethod::Horizontal;
    img.fillAmount = 0.25f;
    Draw();
    EXPECT_TRUE(IsRed(Pixel({-150, 0})));
    EXPECT_FALSE(IsRed(Pixel({0, 0})));
}

TEST_F(SdlRendererTest, AnUnknownPictureIsAPlainRectangleWithOneWarning) {
    engine::log::StartCapture();
    Image({}, {100, 100}, {1, 0, 0, 1}, "no/such-picture");
    Draw();
    Draw();
    auto lines = engine::log::StopCapture();
    EXPECT_TRUE(IsRed(Pixel({0, 0})));
    int warnings = 0;
    for (const auto& l : lines)
        warnings += l.text.find("no/such-picture") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(SdlRendererTest, TextIsDrawnInItsColour) {
    engine::NodeDef d;
    d.size = {600, 100};
    d.text = engine::Text{};
    d.text->text = "WWWW";
    d.text->fontSize = 90;
    d.text->color = {1, 0, 0, 1};
    engine_->CreateNode(d);
    Draw();
    int red = 0;
    for (int x = -120; x <= 120; x += 4)
        red += IsRed(Pixel({static_cast<float>(x), 0}));
    EXPECT_GT(red, 5);
}

TEST_F(SdlRendererTest, EveryPictureOfTheBookDrawsAndKnowsItsSize) {
    frontend::PictureBook book = frontend::PictureBook::Load();
    renderer_->RegisterSizes(engine_->sprites());
    engine::NodeId root = engine_->CreateNode("all");
    for (const std::string& name : book.Names()) {
        EXPECT_TRUE(engine_->sprites().Size(name)) << name;
        Image(root, {50, 50}, {1, 1, 1, 1}, name);
    }
    engine::log::StartCapture();
    Draw();
    auto lines = engine::log::StopCapture();
    for (const auto& l : lines)
        EXPECT_EQ(l.text.find("not known"), std::string::npos) << l.text;
}

}  // namespace
