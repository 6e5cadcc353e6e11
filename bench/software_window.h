#pragma once
// The front-end benches' window: SDL's offscreen driver drawn by the
// software renderer (the slowest renderer a player may have), with the
// game's pictures, its renderer handed to the engine that will draw.
#include <chrono>
#include <memory>
#include <thread>

#include "base/result.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "profile/theme_data.h"

namespace bench {

struct SoftwareWindow {
    std::unique_ptr<frontend::Display> display;
    frontend::SdlRenderer* renderer = nullptr;  // owned by the engine made from the def
};

// Opens a `width` x `height` window and sets `ed.renderer`.
inline base::Result<SoftwareWindow> OpenSoftwareWindow(int width, int height,
                                                       engine::EngineDef& ed) {
    frontend::DisplayDef dd;
    dd.width = width;
    dd.height = height;
    dd.software = true;
    dd.vsync = false;
    auto display = frontend::Display::Open(dd);
    if (!display)
        return base::MakeError(display.error());
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    book.DrawAhead(true);  // as the game's window does
    auto renderer =
        frontend::SdlRenderer::Create((*display)->renderer(), (*display)->font(), std::move(book));
    if (!renderer)
        return base::MakeError(renderer.error());
    SoftwareWindow w;
    w.display = std::move(*display);
    w.renderer = renderer->get();
    ed.renderer = std::move(*renderer);
    return w;
}

// Frames at the game's pace (a 60th of a second each) until the pictures
// drawn ahead on the worker are all there, as they are in the game by the
// time a player opens a screen; stepped back to back, the frames would
// outrun the worker and the measured ones would upload its pictures.
// Returns the frames it took (`maxFrames` at most).
template <typename StepFn>
int SettleDrawingAhead(const frontend::SdlRenderer& renderer, StepFn step, int maxFrames = 3000) {
    int frames = 0;
    while (frames < maxFrames && renderer.textures().AheadLeft() > 0) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
        step();
        ++frames;
        std::this_thread::sleep_until(next);
    }
    return frames;
}

}  // namespace bench
