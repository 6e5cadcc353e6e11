// What the developer overlay costs per frame with SDL's software renderer on
// the offscreen video driver (720 x 1280): the engine's frame plus the
// overlay and the present, with the panel hidden and with the Developer
// window shown. Prints milliseconds per frame (mean and worst). Drawing only
// unless SDL_FRAMEBUFFER_ACCELERATION=1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <string>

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
    double cpuMean = 0, cpuWorst = 0;  // this thread's processor time (a shared machine)
};

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

Figures Measure(engine::Engine& e, frontend::ImGuiLayer& layer, frontend::SdlRenderer& r,
                int frames) {
    using Clock = std::chrono::steady_clock;
    Figures f;
    for (int i = 0; i < frames + 10; ++i) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        e.Step(1.0f / 60.0f);
        layer.Draw(e.debugPanel());
        r.Present();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const double cpu = CpuMs() - c0;
        if (i < 10)
            continue;  // ImGui sizes a new window and builds its font over the first frames
        f.mean += ms / frames;
        f.worst = std::max(f.worst, ms);
        f.cpuMean += cpu / frames;
        f.cpuWorst = std::max(f.cpuWorst, cpu);
    }
    return f;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Drawing only, as the other front-end benches: the offscreen driver's
    // emulated GL upload of the window is not ours (set it to 1 to count it).
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    const char* acc = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
    std::printf("(%s; SDL_FRAMEBUFFER_ACCELERATION=%s)\n",
                acc && std::string(acc) == "0" ? "drawing" : "with present", acc ? acc : "default");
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
    for (const auto& [name, f] : {std::pair{"hidden:", hidden}, std::pair{"shown: ", shown}})
        std::printf("overlay %s %.3f ms mean, %.3f ms worst per frame; processor %.3f ms mean, "
                    "%.3f ms worst (%d frames)\n",
                    name, f.mean, f.worst, f.cpuMean, f.cpuWorst, kFrames);
    layer->reset();
    return 0;
}
