#include "windowed.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include "base/log.h"
#include "device_setup.h"
#include "devtools/board_dump.h"
#include "devtools/developer_window.h"
#include "engine/app_lifecycle.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/imgui_layer.h"
#include "frontend/layout_overlay.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_audio.h"
#include "frontend/sdl_input.h"
#include "frontend/sdl_lifecycle.h"
#include "frontend/sdl_renderer.h"
#include "level/struct_level.h"
#include "play/session/gameplay_manager.h"
#include "profile/sound_setting.h"
#include "profile/theme_data.h"
#include "profile/ticks.h"
#include "screens/game/game_scene.h"
#include "screens/game/scene_objects.h"
#include "screens/notifications/notification_controller.h"
#include "screens/splash/splash.h"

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

// A scripted drag (--drag T:X,Y:DX,DY[:FRAMES]): pressed at X,Y at time T,
// moved evenly by DX,DY window pixels over FRAMES frames, released at once
// (a fling at DX,DY / FRAMES pixels a frame).
struct Drag {
    float time = 0;
    int x = 0, y = 0, dx = 0, dy = 0, frames = 6;
    int step = -1;  // -1 not started; 0..frames moving; frames + 1 done
};

bool ParseDrag(const std::string& s, Drag& d) {
    float t = 0;
    int x = 0, y = 0, dx = 0, dy = 0, frames = 6;
    char tail = 0;
    const int n =
        std::sscanf(s.c_str(), "%f:%d,%d:%d,%d:%d%c", &t, &x, &y, &dx, &dy, &frames, &tail);
    if ((n != 5 && n != 6) || t < 0 || frames < 1 || frames > 600)
        return false;
    d = {t, x, y, dx, dy, frames, -1};
    return true;
}

void PushMotion(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.which = 0;
    ev.motion.state = SDL_BUTTON_LMASK;
    ev.motion.x = x;
    ev.motion.y = y;
    SDL_PushEvent(&ev);
}

// The drags' events for this frame.
void PushDrags(std::vector<Drag>& drags, double scriptTime) {
    for (Drag& d : drags) {
        if (d.step < 0) {
            if (scriptTime + 1e-4 >= d.time) {
                PushMouse(SDL_MOUSEBUTTONDOWN, d.x, d.y);
                d.step = 0;
            }
        } else if (d.step < d.frames) {
            ++d.step;
            PushMotion(d.x + d.dx * d.step / d.frames, d.y + d.dy * d.step / d.frames);
        } else if (d.step == d.frames) {
            PushMouse(SDL_MOUSEBUTTONUP, d.x + d.dx, d.y + d.dy);
            ++d.step;
        }
    }
}

// A scripted window event (--event T:NAME). Scripted times (--click,
// --event, --after) count frames of 1/60 s from the start, so they are game
// seconds except for frames spent in the background, where the game stands still.
struct ScriptedEvent {
    float time = 0;
    std::string name;  // minimise, restore, focus-lost, focus-gained, close, key:NAME, resize:WxH
    SDL_Keycode key = SDLK_UNKNOWN;
    int width = 0, height = 0;  // resize
};

bool ParseEvent(const std::string& s, ScriptedEvent& ev) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos)
        return false;
    float t = 0;
    char tail = 0;
    if (std::sscanf(s.substr(0, colon).c_str(), "%f%c", &t, &tail) != 1 || t < 0)
        return false;
    ev.time = t;
    ev.name = s.substr(colon + 1);
    if (ev.name.rfind("key:", 0) == 0) {
        ev.key = SDL_GetKeyFromName(ev.name.substr(4).c_str());
        return ev.key != SDLK_UNKNOWN;
    }
    if (ev.name.rfind("resize:", 0) == 0) {
        char end = 0;
        return std::sscanf(ev.name.c_str() + 7, "%dx%d%c", &ev.width, &ev.height, &end) == 2 &&
               ev.width > 0 && ev.height > 0;
    }
    return ev.name == "minimise" || ev.name == "restore" || ev.name == "focus-lost" ||
           ev.name == "focus-gained" || ev.name == "close";
}

void PushWindowEvent(SDL_Window* w, Uint8 which) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = SDL_GetWindowID(w);
    ev.window.event = which;
    SDL_PushEvent(&ev);
}

void PushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = key;
    SDL_PushEvent(&ev);
}

// What the window manager would send for the scripted event.
void PushScripted(const ScriptedEvent& ev, SDL_Window* w) {
    if (ev.key != SDLK_UNKNOWN) {
        PushKey(SDL_KEYDOWN, ev.key);
        PushKey(SDL_KEYUP, ev.key);
    } else if (ev.width > 0) {
        // As a user dragging the window's edge: the size-changed event follows.
        SDL_SetWindowSize(w, ev.width, ev.height);
    } else if (ev.name == "minimise") {
        PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
    } else if (ev.name == "restore") {
        PushWindowEvent(w, SDL_WINDOWEVENT_RESTORED);
        PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    } else if (ev.name == "focus-lost") {
        PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
    } else if (ev.name == "focus-gained") {
        PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    } else if (ev.name == "close") {
        PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

// SIGTERM and Ctrl+C ask for the quit handling; the loop sees the flag within
// one frame, or within 0.1 s while it waits in the background.
volatile std::sig_atomic_t g_signalled = 0;

extern "C" void OnSignal(int) {
    g_signalled = 1;
}

void CatchQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// A resize lays out like a start at that shape: the engine's layout pass
// places every anchored node, then the scene's objects (the camera fit, the
// board) refit in their OnScreenResized.
void SyncScreenSize(const frontend::Display& d, engine::Engine& e) {
    int w = 0, h = 0;
    d.OutputSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    e.SetScreenSize(w, h);
}

int SaveShot(const WindowedArgs& args, frontend::SdlRenderer& renderer, engine::Engine& e) {
    if (auto ok = renderer.SaveScreenshot(args.screenshot); !ok) {
        std::fprintf(stderr, "watersort: %s\n", ok.error().c_str());
        return 1;
    }
    if (const auto* gm = e.FindObjectOfType<gameplay::GameplayManager>(); args.dump && gm)
        std::printf("%s\n", gameplay::DumpBoardLine(*gm).c_str());
    return 0;
}

int RunLoop(const WindowedArgs& args, frontend::Display& d, engine::Engine& e,
            frontend::SdlRenderer& renderer, frontend::SdlAudio& sound,
            frontend::ImGuiLayer* overlay, engine::AppLifecycle& life, std::vector<Click>& clicks,
            std::vector<Drag>& drags, const std::vector<ScriptedEvent>& events, bool scripted,
            const std::function<void()>& inBackground) {
    // The layout rectangles (F9, for layout authors), then the developer
    // overlay, go over the frame the engine just drew.
    bool showRects = false;
    auto drawOverlay = [&] {
        if (showRects)
            frontend::DrawLayoutRects(d.renderer(), e);
        if (overlay)
            overlay->Draw(e.debugPanel());
    };
    constexpr float kFrame = 1.0f / 60.0f;
    size_t nextClick = 0, nextEvent = 0;
    // Scripted runs count time in frames of 1/60 s, also those spent in the
    // background (where the game's clock stands still), so a restore can follow.
    double scriptTime = 0;
    bool soundPaused = false;
    bool announced = false;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    while (true) {
        // Replayed clicks: press in one frame, release in the next, like a quick tap.
        for (Click& c : clicks) {
            if (c.down) {
                PushMouse(SDL_MOUSEBUTTONUP, c.x, c.y);
                c.down = false;
                c.time = -1;
            }
        }
        while (nextClick < clicks.size() && scriptTime + 1e-4 >= clicks[nextClick].time) {
            // The pointer is put there too: the developer overlay (ImGui)
            // reads where the mouse is from the window, not from the press.
            SDL_WarpMouseInWindow(d.window(), clicks[nextClick].x, clicks[nextClick].y);
            PushMouse(SDL_MOUSEBUTTONDOWN, clicks[nextClick].x, clicks[nextClick].y);
            clicks[nextClick].down = true;
            ++nextClick;
        }
        PushDrags(drags, scriptTime);
        while (nextEvent < events.size() && scriptTime + 1e-4 >= events[nextEvent].time)
            PushScripted(events[nextEvent++], d.window());
        SDL_Event ev;
        bool exposed = false;
        // In the background nothing moves: wait for events instead of spinning.
        const bool idle = life.inBackground() && !scripted;
        for (bool got = idle ? SDL_WaitEventTimeout(&ev, 100) != 0 : SDL_PollEvent(&ev) != 0; got;
             got = SDL_PollEvent(&ev) != 0) {
            frontend::HandleLifecycleEvent(ev, life);
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F9 && ev.key.repeat == 0) {
                showRects = !showRects;
                exposed = true;
            }
            if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed = true;
            if (overlay && overlay->ProcessEvent(ev, e.debugPanel()))
                continue;  // a tap on the overlay is not a tap on the board
            frontend::InputResult r = frontend::HandleEvent(ev, d.window(), e);
            if (r.resized) {
                SyncScreenSize(d, e);
                exposed = true;
            }
        }
        if (g_signalled)
            life.Quit();
        if (life.inBackground() != soundPaused) {
            soundPaused = life.inBackground();
            sound.SetPaused(soundPaused);
        }
        if (life.quitting() || e.quitRequested()) {
            // A screenshot asked for and never taken is a failed run, not a done one.
            if (!args.screenshot.empty()) {
                std::fprintf(stderr,
                             "watersort: the game closed at %.2f s, before the screenshot at "
                             "--after %.2f s; no screenshot was written\n",
                             scriptTime, args.after);
                return 1;
            }
            return 0;
        }
        if (scripted)
            scriptTime += kFrame;
        const bool takeShot = !args.screenshot.empty() && scriptTime + 1e-4 >= args.after;
        if (life.inBackground()) {
            if (inBackground)
                inBackground();
            // No frames while in the background; keep the last picture on screen.
            if (exposed || takeShot) {
                renderer.Render(e);
                drawOverlay();
            }
            if (takeShot)
                return SaveShot(args, renderer, e);
            if (exposed)
                renderer.Present();
            last = SDL_GetPerformanceCounter();
            continue;
        }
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
        drawOverlay();
        if (takeShot)
            return SaveShot(args, renderer, e);
        renderer.Present();
        if (!announced) {
            // The readiness line: from here a signal runs the quit handling
            // (what scripts and tests wait for before sending one).
            announced = true;
            base::log::Info("watersort: running; closing the window, SIGTERM or Ctrl+C quits");
        }
        if (!scripted) {
            // Hold 60 frames per second when vsync does not.
            const double spent = (SDL_GetPerformanceCounter() - last) / freq;
            const double budget = 1.0 / std::max(1, e.targetFrameRate());
            if (spent < budget)
                SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
        }
    }
}

}  // namespace

void AddWindowedOptions(CLI::App& app, WindowedArgs& a) {
    app.add_option("--screenshot", a.screenshot,
                   "write a PNG of the window after --after seconds, then exit");
    app.add_option("--after", a.after,
                   "seconds before the screenshot, in frames of 1/60 s (default 3)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--window", a.window,
                   "window size WxH in screen points (default: fit the display); with "
                   "--headless the screen size (default 720x1280)");
    app.add_flag("--dump", a.dump, "with --screenshot: also print the board as one JSON line");
    app.add_flag("--software", a.software, "draw with SDL's software renderer");
    app.add_option("--click", a.clicks,
                   "T:X,Y: a click at window point X,Y (from the top-left) at T seconds; may "
                   "repeat");
    app.add_option("--drag", a.drags,
                   "T:X,Y:DX,DY[:FRAMES]: at T seconds, press at window point X,Y, move by "
                   "DX,DY pixels over FRAMES frames (6) and let go: a drag or a fling; may repeat");
    app.add_option("--event", a.events,
                   "T:NAME: at T seconds, a window event: minimise, restore, focus-lost, "
                   "focus-gained, close, key:NAME (an SDL key name, e.g. key:F12) or "
                   "resize:WxH; may repeat");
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
    std::vector<Drag> drags;
    for (const std::string& s : args.drags) {
        Drag d;
        if (!ParseDrag(s, d)) {
            std::fprintf(stderr,
                         "watersort: --drag %s: expected T:X,Y:DX,DY[:FRAMES], e.g. "
                         "4:360,900:0,-600:3\n",
                         s.c_str());
            return 2;
        }
        drags.push_back(d);
    }
    std::vector<ScriptedEvent> events;
    for (const std::string& s : args.events) {
        ScriptedEvent ev;
        if (!ParseEvent(s, ev)) {
            std::fprintf(stderr,
                         "watersort: --event %s: expected T:NAME with NAME minimise, restore, "
                         "focus-lost, focus-gained, close, key:KEY or resize:WxH, e.g. "
                         "4:minimise\n",
                         s.c_str());
            return 2;
        }
        events.push_back(ev);
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.time < b.time; });

    gameplay::GameSceneDef game;
    if (!args.levelFile.empty()) {
        auto level = level::ReadLevelFile(args.levelFile);
        if (!level) {
            std::fprintf(stderr, "watersort: --level-file: %s\n", level.error().c_str());
            return 1;
        }
        game.startLevel = std::move(*level);
    }

    const bool scripted =
        !args.screenshot.empty() || !clicks.empty() || !drags.empty() || !events.empty();
    // Our own handlers, so a signal runs the game's quit handling like a closed window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    CatchQuitSignals();
    dd.software = args.software;
    dd.vsync = !scripted;
    auto display = frontend::Display::Open(dd);
    if (!display) {
        std::fprintf(stderr, "watersort: %s\n", display.error().c_str());
        return 1;
    }
    frontend::Display& d = **display;
    frontend::PictureBook book = frontend::PictureBook::Load(meta::SkinPictures());
    book.DrawAhead(true);  // the skins before the shop or the gallery first shows them
    book.Repeatable(scripted);  // screenshots of the same frames whatever the load
    auto created = frontend::SdlRenderer::Create(d.renderer(), d.font(), std::move(book));
    if (!created) {
        std::fprintf(stderr, "watersort: %s\n", created.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* renderer = created->get();

    engine::EngineDef ed;
    ed.renderer = std::move(*created);
    auto audio = std::make_unique<frontend::SdlAudio>();
    frontend::SdlAudio* sound = audio.get();
    ed.audio = std::move(audio);
    int w = 720, h = 1280;
    d.OutputSize(w, h);
    ed.screenWidth = w;
    ed.screenHeight = h;
    engine::Engine e(std::move(ed));
    engine::AppLifecycle life(e);
    // The stored sound switch from the first frame, the splash's included.
    meta::ApplyStoredSound(e.audio());
    renderer->RegisterSizes(e.sprites());
    renderer->InstallTextMeasure(e);
    meta::RegisterSplashScene(e);
    game.developerTools = [dataDir = args.dataDir](engine::Engine& en) {
        gameplay::BuildDeveloperWindow(en, dataDir);
    };
    game.services = DesktopDeviceServices();
    // While minimised no frame runs: the notifications due are posted from here.
    std::shared_ptr<platform::INotificationService> notes = game.services.notifications;
    Uint64 lastDelivery = 0;
    auto inBackground = [notes, &lastDelivery] {
        const Uint64 now = SDL_GetTicks64();
        if (now - lastDelivery < 1000)
            return;
        lastDelivery = now;
        gameplay::DeliverDueNotifications(*notes, meta::LocalNowTicks());
    };
    gameplay::RegisterGameScene(e, std::move(game));
    // The profile's scene object from the first frame on (it survives the
    // change of scene; the game scene's copy removes itself), so a pause or a
    // quit during the splash reaches the profile too, and play time counts
    // on the engine's clock from the start.
    e.AddBehaviour<gameplay::UserDataManagerObject>(e.CreateNode("UserDataManager"));
    e.LoadScene(meta::kSplashSceneIndex);

    // Without the overlay the game still plays; only the developer windows are missing.
    auto overlay = frontend::ImGuiLayer::Create(d.window(), d.renderer());
    if (!overlay)
        std::fprintf(stderr, "watersort: %s\n", overlay.error().c_str());
    return RunLoop(args, d, e, *renderer, *sound, overlay ? overlay->get() : nullptr, life, clicks,
                   drags, events, scripted, inBackground);
}
