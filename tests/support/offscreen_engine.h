#pragma once
// An engine drawing through the SDL renderer on SDL's offscreen driver with the
// software renderer, for the front end's pixel tests. Header-only: only the
// front end's tests include it, so the shared support library needs no SDL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/sdl_renderer.h"
#include "profile/theme_data.h"

namespace test_support {

struct OffscreenEngine {
    std::unique_ptr<frontend::Display> display;
    frontend::SdlRenderer* renderer = nullptr;  // owned by the engine
    std::unique_ptr<engine::Engine> engine;
};

inline base::Result<OffscreenEngine> OpenOffscreenEngine(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    frontend::DisplayDef d;
    d.width = width;
    d.height = height;
    d.software = true;
    d.vsync = false;
    auto display = frontend::Display::Open(d);
    if (!display)
        return base::MakeError(display.error());
    auto r = frontend::SdlRenderer::Create((*display)->renderer(), (*display)->font(),
                                           frontend::PictureBook::Load(meta::SkinPictures()));
    if (!r)
        return base::MakeError(r.error());
    OffscreenEngine out;
    out.display = std::move(*display);
    out.renderer = r->get();
    engine::EngineDef ed;
    ed.renderer = std::move(*r);
    ed.screenWidth = width;
    ed.screenHeight = height;
    out.engine = std::make_unique<engine::Engine>(std::move(ed));
    return out;
}

// The fixture the pixel tests share: Open in SetUp; the engine (and with it
// the renderer's textures) goes before the window.
class OffscreenEngineTest : public ::testing::Test {
  protected:
    void Open(int width, int height) {
        auto opened = OpenOffscreenEngine(width, height);
        ASSERT_TRUE(opened) << opened.error();
        display_ = std::move(opened->display);
        renderer_ = opened->renderer;
        engine_ = std::move(opened->engine);
    }
    void TearDown() override {
        engine_.reset();
        display_.reset();
    }
    engine::NodeId Image(engine::NodeId parent, engine::Vec2 size, engine::Color color,
                         std::string sprite = {}) {
        engine::NodeDef d;
        d.parent = parent;
        d.size = size;
        d.image = engine::Image{};
        d.image->color = color;
        d.image->sprite = std::move(sprite);
        return engine_->CreateNode(d);
    }
    // The window's pixels as they are now, RGBA, row by row.
    std::vector<uint8_t> WindowPixels() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(display_->renderer(), &w, &h);
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        SDL_RenderReadPixels(display_->renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, px.data(),
                             w * 4);
        return px;
    }

    std::unique_ptr<frontend::Display> display_;
    frontend::SdlRenderer* renderer_ = nullptr;  // owned by the engine
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace test_support
