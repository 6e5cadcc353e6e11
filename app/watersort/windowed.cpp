#include "windowed.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_audio.h"
#include "frontend/sdl_input.h"
#include "frontend/sdl_renderer.h"
#include "gameplay/board_dump.h"
#include "gameplay/camera_setup.h"
#include "gameplay/game_scene.h"
#include "gameplay/gameplay_manager.h"
#include "level/struct_level.h"
#include "meta/splash.h"
#include "meta/theme_data.h"

namespace {

struct Click {
    float time = 0;
    int x = 0, y = 0;
    bool down = false;  // pressed, waiting for the release in the next frame
};

bool ParseClick(const std::string& s, Click& c) {
    float t = 0;
    int x = 0, y = 0;
    char tail = 0;
    if (std::sscanf(s.c_str(), "%f:%d,%d%c", &t, &x, &y, &tail) != 3 || t < 0)
        return false;
    c = {t, x, y, false};
    return true;
}

void PushMouse(Uint32 type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.which = 0;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
    SDL_PushEvent(&ev);
}

void SyncScreenSize(const frontend::Display& d, engine::Engine& e) {
    int w = 0, h = 0;
    d.OutputSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    e.camera().SetScreenSize(w, h);
    // The board fit depends on the aspect: refit the camera to the new window.
    if (auto* cs = e.FindObjectOfType<gameplay::CameraSetup>())
        cs->Apply();
}

}  // namespace

void AddWindowedOptions(CLI::App& app, WindowedArgs& a) {
    app.add_option("--screenshot", a.screenshot,
                   "write a PNG of the window after --after seconds of game time, then exit");
    app.add_option("--after", a.after, "seconds of game time before the screenshot (default 3)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--window", a.window,
                   "window size WxH in screen points (default: fit the display)");
    app.add_flag("--dump", a.dump, "with --screenshot: also print the board as one JSON line");
    app.add_flag("--software", a.software, "draw with SDL's software renderer");
    app.add_option("--click", a.clicks,
                   "T:X,Y: a click at window point X,Y (from the top-left) at T seconds of game "
                   "time; may repeat");
}

int RunWindowed(const WindowedArgs& args) {
    frontend::DisplayDef dd;
    if (!args.window.empty()) {
        char tail = 0;
        if (std::sscanf(args.window.c_str(), "%dx%d%c", &dd.width, &dd.height, &tail) != 2 ||
            dd.width <= 0 || dd.height <= 0) {
            std::fprintf(stderr, "watersort: --window %s: expected WIDTHxHEIGHT, e.g. 720x1280\n",
                         args.window.c_str());
            return 2;
        }
    }
    std::vector<Click> clicks;
    for (const std::string& s : args.clicks) {
        Click c;
        if (!ParseClick(s, c)) {
            std::fprintf(stderr, "watersort: --click %s: expected T:X,Y, e.g. 3.5:120,640\n",
                         s.c_str());
            return 2;
        }
        clicks.push_back(c);
    }
    std::sort(clicks.begin(), clicks.end(),
              [](const Click& a, const Click& b) { return a.time < b.time; });

    gameplay::GameSceneDef game;
    if (!args.levelFile.empty()) {
        auto level = level::ReadLevelFile(args.levelFile);
        if (!level) {
            std::fprintf(stderr, "watersort: --level-file: %s\n", level.error().c_str());
            return 1;
        }
        game.startLevel = std::move(*level);
    }

    const bool scripted = !args.screenshot.empty() || !clicks.empty();
    dd.software = args.software;
    dd.vsync = !scripted;
    auto display = frontend::Display::Open(dd);
    if (!display) {
        std::fprintf(stderr, "watersort: %s\n", display.error().c_str());
        return 1;
    }
    frontend::Display& d = **display;
    auto created = frontend::SdlRenderer::Create(d.renderer(), d.font(),
                                                 frontend::PictureBook::Load(meta::SkinPictures()));
    if (!created) {
        std::fprintf(stderr, "watersort: %s\n", created.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* renderer = created->get();

    engine::EngineDef ed;
    ed.renderer = std::move(*created);
    ed.audio = std::make_unique<frontend::SdlAudio>();
    int w = 720, h = 1280;
    d.OutputSize(w, h);
    ed.screenWidth = w;
    ed.screenHeight = h;
    engine::Engine e(std::move(ed));
    renderer->RegisterSizes(e.sprites());
    renderer->InstallTextMeasure(e);
    meta::RegisterSplashScene(e);
    gameplay::RegisterGameScene(e, std::move(game));
    e.LoadScene(meta::kSplashSceneIndex);

    constexpr float kFrame = 1.0f / 60.0f;
    size_t nextClick = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    while (!e.quitRequested()) {
        // Replayed clicks: press in one frame, release in the next, like a quick tap.
        for (Click& c : clicks) {
            if (c.down) {
                PushMouse(SDL_MOUSEBUTTONUP, c.x, c.y);
                c.down = false;
                c.time = -1;
            }
        }
        while (nextClick < clicks.size() &&
               e.clock().realtimeSinceStartup >= clicks[nextClick].time) {
            PushMouse(SDL_MOUSEBUTTONDOWN, clicks[nextClick].x, clicks[nextClick].y);
            clicks[nextClick].down = true;
            ++nextClick;
        }
        SDL_Event ev;
        bool quit = false;
        while (SDL_PollEvent(&ev)) {
            frontend::InputResult r = frontend::HandleEvent(ev, d.window(), e);
            quit = quit || r.quit;
            if (r.resized)
                SyncScreenSize(d, e);
        }
        if (quit)
            break;
        float dt = kFrame;
        if (!scripted) {
            const Uint64 now = SDL_GetPerformanceCounter();
            dt = std::clamp(static_cast<float>((now - last) / freq), 0.0f, 0.1f);
            last = now;
        }
        e.Step(dt);
        frontend::SyncTextInput(e);
        if (!e.layouts().firstError().empty()) {
            std::fprintf(stderr, "watersort: %s\n", e.layouts().firstError().c_str());
            return 1;  // a screen could not be built
        }
        if (!args.screenshot.empty() && e.clock().realtimeSinceStartup + 1e-4 >= args.after) {
            if (auto ok = renderer->SaveScreenshot(args.screenshot); !ok) {
                std::fprintf(stderr, "watersort: %s\n", ok.error().c_str());
                return 1;
            }
            if (args.dump && gameplay::GameplayManager::instance)
                std::printf("%s\n",
                            gameplay::DumpBoardLine(*gameplay::GameplayManager::instance).c_str());
            return 0;
        }
        renderer->Present();
        if (!scripted) {
            // Hold 60 frames per second when vsync does not.
            const double spent = (SDL_GetPerformanceCounter() - last) / freq;
            const double budget = 1.0 / std::max(1, e.targetFrameRate());
            if (spent < budget)
                SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
    }
    return 0;
}
