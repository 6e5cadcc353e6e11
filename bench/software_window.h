#pragma once
// The front-end benches' window: SDL's offscreen driver drawn by the
// software renderer (the slowest renderer a player may have), with the
// game's pictures, its renderer handed to the engine that will draw.
#include <memory>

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

}  // namespace bench
