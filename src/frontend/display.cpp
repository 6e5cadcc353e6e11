#include "frontend/display.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "frontend/font_size.h"

namespace frontend {
namespace {
constexpr const char* kNoDisplay =
    "cannot open the display (no X11 or Wayland display found); start it under a desktop or "
    "xvfb-run, set SDL_VIDEODRIVER=offscreen, or use --headless";
}  // namespace

base::Result<std::unique_ptr<Display>> Display::Open(const DisplayDef& def) {
    std::unique_ptr<Display> d(new Display());
    // Touch is read as touch; SDL's mouse copies of it would tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__linux__)
    // No desktop to talk to: say so before the video drivers print their own complaints.
    if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        return base::MakeError(kNoDisplay);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return base::MakeError(std::string("cannot open the display (") + SDL_GetError() +
                               "); start it under a desktop or xvfb-run, set "
                               "SDL_VIDEODRIVER=offscreen, or use --headless");
    }
    // Without a desktop SDL quietly falls back to a driver that shows nothing;
    // a player would wait at an invisible window. Only take those on request.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string drv = driver ? driver : "";
    if ((drv == "offscreen" || drv == "dummy" || drv == "evdev") &&
        !SDL_getenv("SDL_VIDEODRIVER")) {
        return base::MakeError(kNoDisplay);
    }
    int w = def.width, h = def.height;
    if (w <= 0 || h <= 0) {
        SDL_Rect usable{0, 0, 720, 1280};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = {0, 0, 720, 1280};
        h = std::min(1280, static_cast<int>(usable.h * 0.92f));
        if (h <= 0)
            h = 1280;
        w = h * 720 / 1280;
    }
    d->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d->window_) {
        return base::MakeError(std::string("cannot open a window (") + SDL_GetError() +
                               "); check the display, or use --headless");
    }
    SDL_SetWindowMinimumSize(d->window_, 180, 240);
    Uint32 flags = def.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (def.vsync && !def.software)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, flags);
    if (!d->renderer_ && !def.software)
        d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!d->renderer_) {
        return base::MakeError(std::string("cannot create a renderer (") + SDL_GetError() +
                               "); install libsdl2-2.0-0 with a working video driver, or use "
                               "--headless");
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(d->renderer_, &info) == 0)
        d->rendererName_ = info.name;
    if (TTF_Init() != 0)
        return base::MakeError(std::string("cannot start SDL_ttf (") + TTF_GetError() +
                               "); install libsdl2-ttf-2.0-0");
    d->ttf_ = true;
    ForgetFontPx();
    d->font_ = TTF_OpenFont(def.fontPath.c_str(), 32);
    if (!d->font_) {
        return base::MakeError("cannot open the font " + def.fontPath +
                               "; install the Debian package fonts-dejavu-core");
    }
    return d;
}

Display::~Display() {
    if (font_) {
        TTF_CloseFont(font_);
        ForgetFontPx();
    }
    if (ttf_)
        TTF_Quit();
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Display::OutputSize(int& width, int& height) const {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0)
        SDL_GetWindowSize(window_, &width, &height);
}

}  // namespace frontend
