// The developer overlay drawn by ImGui on SDL's offscreen driver: a screenshot
// shows the window over the game's frame when the panel is shown and nothing
// when it is hidden; pointer events over the window do not reach the game.
#include "frontend/imgui_layer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/offscreen_engine.h"
#include "support/temp_dir.h"

namespace {

class ImGuiLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = test_support::OpenOffscreenEngine(720, 1280);
        ASSERT_TRUE(opened) << opened.error();
        o_ = std::move(*opened);
        auto layer = frontend::ImGuiLayer::Create(o_.display->window(), o_.display->renderer());
        ASSERT_TRUE(layer) << layer.error();
        layer_ = std::move(*layer);
        // A plain white screen behind the overlay.
        engine::NodeDef bg;
        bg.size = {4000, 4000};
        bg.image = engine::Image{};
        o_.engine->CreateNode(bg);
        engine::DebugWindow& w = panel().Window("Developer");
        w.SetRow("FPS", "60");
        w.SetRow("Level", "12 (file 12)");
        w.SetButton("Close", [] {});
    }
    void TearDown() override {
        layer_.reset();
        o_.engine.reset();
        o_.display.reset();
    }
    engine::DebugPanel& panel() { return o_.engine->debugPanel(); }
    // A frame as the windowed game draws it: the engine's, then the overlay.
    void Frame() {
        o_.engine->Step(1.0f / 60.0f);
        layer_->Draw(panel());
    }
    // The frame written as a PNG and read back.
    SDL_Surface* Shot() {
        const auto path = dir_.path() / "shot.png";
        EXPECT_TRUE(o_.renderer->SaveScreenshot(path.string()).ok());
        SDL_Surface* raw = IMG_Load(path.string().c_str());
        EXPECT_NE(raw, nullptr) << IMG_GetError();
        SDL_Surface* s = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        SDL_FreeSurface(raw);
        return s;
    }
    static int DarkPixels(SDL_Surface* s, const frontend::OverlayRect& r) {
        int dark = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
                dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
            }
        return dark;
    }

    test_support::OffscreenEngine o_;
    std::unique_ptr<frontend::ImGuiLayer> layer_;
    test_support::TempDir dir_;
};

TEST_F(ImGuiLayerTest, TheShownPanelIsOnTheScreenshotAndTheHiddenOneIsNot) {
    Frame();
    EXPECT_TRUE(layer_->windowRects().empty()) << "hidden: nothing drawn";
    panel().SetShown(true);
    for (int i = 0; i < 3; ++i)  // ImGui sizes a new window over its first frames
        Frame();
    ASSERT_EQ(layer_->windowRects().size(), 1u);
    const frontend::OverlayRect r = layer_->windowRects()[0];
    EXPECT_GT(r.w, 100);
    EXPECT_GT(r.h, 60);
    SDL_Surface* shown = Shot();
    ASSERT_NE(shown, nullptr);
    // The window's dark background covers most of its rectangle; below it the
    // white screen is untouched.
    EXPECT_GT(DarkPixels(shown, r), static_cast<int>(r.w * r.h * 0.6f));
    EXPECT_EQ(DarkPixels(shown, {r.x, r.y + r.h + 20, r.w, 40}), 0);
    SDL_FreeSurface(shown);

    panel().SetShown(false);
    Frame();
    SDL_Surface* hidden = Shot();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(DarkPixels(hidden, r), 0);
    SDL_FreeSurface(hidden);
}

// The ads table as drawn at 720 wide: it stays inside the window whatever
// cell width it asks for, and a window opened later goes under it.
TEST_F(ImGuiLayerTest, TheAdsTableFitsTheWindowAndALaterWindowGoesUnderIt) {
    panel().SetWindowOpen("Developer", false);
    engine::DebugGrid& g = panel().Window("Ads").grid;
    g.cells = {{"VevodiRazuruz is disable", "", "", "", "LOG"},
               {"Network", "Open", "Inter", "Reward", "Banner"},
               {"Max", "", "READY [1]", "WAIT_LOADING [3]", ""},
               {"Ready", "Show", "Show", "Show", "Show"}};
    g.actions = {
        {nullptr, nullptr, nullptr, nullptr, [] {}}, {}, {}, {[] {}, [] {}, [] {}, [] {}, [] {}}};
    g.smallRows = {false, false, true, false};
    g.cellWidth = 480;  // the widest a drag allows
    panel().SetShown(true);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(layer_->windowRects().size(), 1u);
    const frontend::OverlayRect ads = layer_->windowRects()[0];
    EXPECT_GE(ads.x, 0);
    EXPECT_LE(ads.x + ads.w, 720) << "cut off at the window's edge";

    panel().SetWindowOpen("Developer", true);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(layer_->windowRects().size(), 2u);
    const frontend::OverlayRect dev = layer_->windowRects()[0];  // first in the panel
    EXPECT_GE(dev.y, ads.y + ads.h) << "not over the ads table";
}

TEST_F(ImGuiLayerTest, PointerEventsOverAShownWindowStayWithTheOverlay) {
    auto down = [](int x, int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = x;
        ev.button.y = y;
        return ev;
    };
    panel().SetShown(true);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(layer_->windowRects().size(), 1u);
    const frontend::OverlayRect r = layer_->windowRects()[0];
    const int cx = static_cast<int>(r.x + r.w / 2), cy = static_cast<int>(r.y + r.h / 2);
    EXPECT_TRUE(layer_->ProcessEvent(down(cx, cy), panel()));
    SDL_Event up = down(cx, cy);
    up.type = SDL_MOUSEBUTTONUP;
    EXPECT_FALSE(layer_->ProcessEvent(up, panel())) << "a release ends a press begun on the board";
    EXPECT_FALSE(layer_->ProcessEvent(down(cx, static_cast<int>(r.y + r.h + 50)), panel()));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F12;
    EXPECT_FALSE(layer_->ProcessEvent(key, panel())) << "keys still reach the game (F12)";
    panel().SetShown(false);
    Frame();
    EXPECT_FALSE(layer_->ProcessEvent(down(cx, cy), panel())) << "hidden: the board gets it";
}

}  // namespace
