// The SDL renderer on SDL's offscreen driver with the software renderer: what
// lands in which pixel, for masks (also turned), fills, unknown pictures and
// texts. The screen is 720 x 1280, so one canvas unit is one pixel.
#include "frontend/sdl_renderer.h"
#include "profile/theme_data.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/sdl_input.h"
#include "frontend/texture_cache.h"
#include "support/offscreen_engine.h"

namespace {

using engine::Vec2;

class SdlRendererTest : public test_support::OffscreenEngineTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(720, 1280)); }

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
    base::log::StartCapture();
    Image({}, {100, 100}, {1, 0, 0, 1}, "no/such-picture");
    Draw();
    Draw();
    auto lines = base::log::StopCapture();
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

// Many texts appearing at once (a popup's, as it starts to grow) are drawn
// within a budget a frame: the rest wait, unkept by the still layer, and all
// of them show a few frames later.
TEST_F(SdlRendererTest, ManyNewTextsAreDrawnOverTheNextFramesAndAllShow) {
    constexpr int kTexts = 24;
    for (int i = 0; i < kTexts; ++i) {
        engine::NodeDef d;
        d.position = {0, 600 - 50.0f * i};
        d.size = {700, 50};
        d.text = engine::Text{};
        d.text->text = "WWWWWW" + std::to_string(i);
        d.text->fontSize = 44;
        d.text->color = {1, 0, 0, 1};
        engine_->CreateNode(d);
    }
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < kTexts; ++i) {
            int red = 0;
            for (int x = -150; x <= 0; x += 2)
                red += IsRed(Pixel({static_cast<float>(x), 600 - 50.0f * i}));
            n += red > 3;
        }
        return n;
    };
    Draw();
    EXPECT_LT(shown(), kTexts) << "some texts wait for a later frame";
    for (int i = 0; i < 60 && shown() < kTexts; ++i)
        Draw();
    EXPECT_EQ(shown(), kTexts);
    for (int f = 0; f < 8; ++f)
        Draw();  // at rest: from the still layer, which kept no frame without them
    EXPECT_EQ(shown(), kTexts);
}

// A text whose size changes from frame to frame (a popup scaling in) is drawn
// at its new size at once, and stays so once drawn anew at the held size.
TEST_F(SdlRendererTest, TextFollowsItsScaleWhileItAnimates) {
    engine::NodeDef d;
    d.size = {700, 200};
    d.text = engine::Text{};
    d.text->text = "WWWW";
    d.text->fontSize = 60;
    d.text->color = {1, 0, 0, 1};
    engine::NodeId n = engine_->CreateNode(d);
    auto width = [&] {
        int left = 1000, right = -1000;
        for (int x = -350; x <= 350; x += 2) {
            if (IsRed(Pixel({static_cast<float>(x), 0}))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return right - left;
    };
    for (int i = 0; i < 3; ++i)
        Draw();
    const int at1 = width();
    ASSERT_GT(at1, 100);
    for (float scale : {1.2f, 1.35f, 1.5f}) {
        engine_->SetLocalScale(n, {scale, scale});
        Draw();
        EXPECT_NEAR(width(), at1 * scale, at1 * 0.08f) << "while animating, at " << scale;
    }
    for (int i = 0; i < 3; ++i)
        Draw();
    EXPECT_NEAR(width(), at1 * 1.5f, at1 * 0.08f) << "held at 1.5";
}

TEST_F(SdlRendererTest, EveryPictureOfTheBookDrawsAndKnowsItsSize) {
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    renderer_->RegisterSizes(engine_->sprites());
    engine::NodeId root = engine_->CreateNode("all");
    for (const std::string& name : book.Names()) {
        EXPECT_TRUE(engine_->sprites().Size(name)) << name;
        Image(root, {50, 50}, {1, 1, 1, 1}, name);
    }
    base::log::StartCapture();
    Draw();
    auto lines = base::log::StopCapture();
    for (const auto& l : lines)
        EXPECT_EQ(l.text.find("not known"), std::string::npos) << l.text;
}

// A translucent picture wholly inside the glass (a hidden-layer mark near the
// round bottom, where the outline has many bands) is one even piece.
TEST_F(SdlRendererTest, ATranslucentPictureInsideTheGlassShowsNoSeams) {
    Image({}, {720, 1280}, {0, 0, 0, 1});
    engine::NodeId glass = Image({}, {258, 460}, {1, 1, 1, 0}, "tube/mask:classic");
    engine_->Get(glass)->image->mask = true;
    engine_->SetLocalScale(glass, {0.55f, 0.55f});  // as on a board
    engine_->SetLocalPosition(glass, {0.3f, 0.4f});
    engine::NodeId mark = Image(glass, {60, 60}, {1, 1, 1, 0.5f});
    engine_->SetLocalPosition(mark, {0, -170});
    Draw();
    int low = 255, high = 0;
    for (int y = -106; y <= -82; ++y) {
        const int r = Pixel({5, static_cast<float>(y)}).r;
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_GT(low, 100);
    EXPECT_LE(high - low, 3) << "a seam runs across the picture";
}

// A rounded panel drawn wide and low or narrow and tall has the same corner:
// the nine-slice border keeps the corners' size, only the middle stretches.
TEST_F(SdlRendererTest, PanelCornersDoNotStretch) {
    auto corner = [&](Vec2 size) {
        engine::NodeId root = engine_->CreateNode("panel");
        Image(root, {720, 1280}, {0, 0, 1, 1});
        Image(root, size, {1, 0, 0, 1}, "ui/panel");
        Draw();
        std::vector<int> red;
        for (int y = 0; y < 48; y += 2)
            for (int x = 0; x < 48; x += 2)
                red.push_back(Pixel({-size.x / 2 + x + 0.5f, size.y / 2 - y - 0.5f}).r);
        engine_->Destroy(root);
        return red;
    };
    const std::vector<int> wide = corner({600, 160}), tall = corner({200, 700});
    int differ = 0, filled = 0, empty = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        differ += std::abs(wide[i] - tall[i]) > 40;
        filled += wide[i] > 200;
        empty += wide[i] < 40;
    }
    EXPECT_LE(differ, 3) << "the corners differ: they were stretched";
    EXPECT_GT(filled, 100);
    EXPECT_GT(empty, 20) << "the corner is round";
}

// Pictures are drawn again when the window's pixel scale changes, so they stay
// sharp: authored ones, and those made from skin data (glass, background).
TEST_F(SdlRendererTest, ScalablePicturesAreDrawnAgainAtANewPixelScale) {
    frontend::TextureCache cache(display_->renderer(),
                                 frontend::PictureBook::Load(meta::SkinPictures()));
    auto width = [&](const char* name) {
        const frontend::TextureCache::Entry* e = cache.Get(name);
        int w = 0, h = 0;
        if (e)
            SDL_QueryTexture(e->texture, nullptr, nullptr, &w, &h);
        return w;
    };
    cache.SetPixelScale(0.5f);
    EXPECT_EQ(width("icon/hint"), 48);
    EXPECT_EQ(width("tube/glass:classic"), 129);
    EXPECT_EQ(width("bg:0"), 360);
    const int uploads = cache.uploads();
    cache.SetPixelScale(0.5f);
    EXPECT_EQ(width("icon/hint"), 48);
    EXPECT_EQ(cache.uploads(), uploads) << "the same scale keeps every texture";
    cache.SetPixelScale(1.5f);
    EXPECT_EQ(width("icon/hint"), 144);
    EXPECT_EQ(width("tube/glass:classic"), 387);
    EXPECT_EQ(width("bg:0"), 1080);
    EXPECT_FLOAT_EQ(cache.Get("ui/panel")->slice, 48.0f);
}

}  // namespace

namespace {

TEST_F(SdlRendererTest, MouseAndTouchTapsReachAButtonOnceEach) {
    engine::NodeId n = Image({}, {200, 200}, {1, 1, 1, 1});
    auto* button = engine_->AddBehaviour<engine::Button>(n);
    SDL_Window* w = display_->window();
    auto send = [&](SDL_Event ev) {
        frontend::HandleEvent(ev, w, *engine_);
        Draw();
    };
    SDL_Event down{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 360;
    down.button.y = 640;
    up = down;
    up.type = SDL_MOUSEBUTTONUP;
    send(down);
    send(up);
    EXPECT_EQ(button->clicks, 1);
    // SDL's mouse copy of a touch is ignored; the finger itself taps.
    SDL_Event copy = down;
    copy.button.which = SDL_TOUCH_MOUSEID;
    send(copy);
    copy.type = SDL_MOUSEBUTTONUP;
    send(copy);
    EXPECT_EQ(button->clicks, 1);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    send(f);
    f.type = SDL_FINGERUP;
    send(f);
    EXPECT_EQ(button->clicks, 2);
    // A tap away from the button does nothing.
    f.type = SDL_FINGERDOWN;
    f.tfinger.y = 0.05f;
    send(f);
    f.type = SDL_FINGERUP;
    send(f);
    EXPECT_EQ(button->clicks, 2);
}

TEST(SdlInput, KeysMapToTheEngineCodes) {
    struct Case {
        int sdl, engine;
    };
    for (Case c : {Case{SDLK_a, 'a'}, Case{SDLK_9, '9'}, Case{SDLK_ESCAPE, engine::key::kEscape},
                   Case{SDLK_AC_BACK, engine::key::kEscape}, Case{SDLK_RETURN, engine::key::kEnter},
                   Case{SDLK_LEFT, engine::key::kLeft}, Case{SDLK_F3, engine::key::kF1 + 2},
                   Case{SDLK_BACKQUOTE, '`'}, Case{SDLK_CAPSLOCK, 0}})
        EXPECT_EQ(frontend::EngineKey(c.sdl), c.engine) << c.sdl;
}

TEST(DisplayErrors, AMissingFontNamesThePackage) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    frontend::DisplayDef d;
    d.width = 100;
    d.height = 100;
    d.software = true;
    d.fontPath = "/nonexistent/DejaVuSans-Bold.ttf";
    auto display = frontend::Display::Open(d);
    ASSERT_FALSE(display);
    EXPECT_NE(display.error().find("fonts-dejavu-core"), std::string::npos) << display.error();
}

}  // namespace

namespace {

// A list or pager: a plain rectangular mask cuts an upright picture that
// reaches past its edge (the part outside stays background), and one that
// leaves it is not drawn, also when the mask is moved off the centre.
TEST_F(SdlRendererTest, RectangularMaskCutsUprightPicturesAtItsEdges) {
    Image({}, {720, 1280}, {0, 0, 1, 1});
    engine::NodeId view = Image({}, {300, 200}, {1, 1, 1, 0});
    engine_->Get(view)->image->mask = true;
    engine_->SetLocalPosition(view, {50, 100});  // spans x -100..200, y 0..200
    engine::NodeId across = Image(view, {200, 100}, {1, 0, 0, 1});
    engine_->SetLocalPosition(across, {120, 0});  // reaches x 70..270
    engine::NodeId outside = Image(view, {80, 80}, {1, 0, 0, 1});
    engine_->SetLocalPosition(outside, {0, 200});  // y 260..340, above the mask
    Draw();
    EXPECT_TRUE(IsRed(Pixel({150, 100})));
    EXPECT_TRUE(IsRed(Pixel({195, 100})));
    EXPECT_FALSE(IsRed(Pixel({205, 100})));
    EXPECT_FALSE(IsRed(Pixel({250, 100})));
    EXPECT_FALSE(IsRed(Pixel({50, 300})));
}

}  // namespace
