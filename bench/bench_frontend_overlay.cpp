// What the developer overlay costs per frame with SDL's software renderer on
// the offscreen video driver (720 x 1280): the engine's frame plus the
// overlay and the present, with the panel hidden and with the Developer
// window shown. Prints milliseconds per frame (mean and worst).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>

#include "engine/engine.h"
#include "frontend/display.h"
#include "software_window.h"
#include "frontend/imgui_layer.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "profile/theme_data.h"

namespace {

struct Figures {
    double mean = 0, worst = 0;
};

Figures Measure(engine::Engine& e, frontend::ImGuiLayer& layer, frontend::SdlRenderer& r,
                int frames) {
    using Clock = std::chrono::steady_clock;
    Figures f;
    for (int i = 0; i < frames + 10; ++i) {
        const auto t0 = Clock::now();
        e.Step(1.0f / 60.0f);
        layer.Draw(e.debugPanel());
        r.Present();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i < 10)
            continue;  // ImGui sizes a new window and builds its font over the first frames
        f.mean += ms / frames;
        f.worst = std::max(f.worst, ms);
    }
    return f;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::EngineDef ed;
    auto window = bench::OpenSoftwareWindow(720, 1280, ed);
    if (!window) {
        std::fprintf(stderr, "bench_frontend_overlay: %s\n", window.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* r = window->renderer;
    engine::Engine e(std::move(ed));
    engine::NodeDef bg;
    bg.size = {720, 1280};  // the screen, as the game's background covers it
    bg.image = engine::Image{};
    bg.image->sprite = "bg:0";
    e.CreateNode(bg);
    auto layer = frontend::ImGuiLayer::Create(window->display->window(), window->display->renderer());
    if (!layer) {
        std::fprintf(stderr, "bench_frontend_overlay: %s\n", layer.error().c_str());
        return 1;
    }
    engine::DebugWindow& w = e.debugPanel().Window("Developer");
    w.SetRow("FPS", "60");
    w.SetRow("Level", "12 (file 12)");
    w.SetRow("Stored settings", "31");
    w.SetButton("Restart level", [] {});
    w.SetButton("Close", [] {});

    constexpr int kFrames = 300;
    const Figures hidden = Measure(e, **layer, *r, kFrames);
    e.debugPanel().SetShown(true);
    const Figures shown = Measure(e, **layer, *r, kFrames);
    std::printf("overlay hidden: %.3f ms mean, %.3f ms worst per frame (%d frames)\n", hidden.mean,
                hidden.worst, kFrames);
    std::printf("overlay shown:  %.3f ms mean, %.3f ms worst per frame (%d frames)\n", shown.mean,
                shown.worst, kFrames);
    layer->reset();
    return 0;
}
