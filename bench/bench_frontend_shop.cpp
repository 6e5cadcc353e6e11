// The skins shop and the theme gallery with SDL's software renderer on the
// offscreen video driver at 720 x 1280, in milliseconds:
// - the first opening of each (tiles made, the frame drawn; the pictures
//   were drawn ahead in the quiet frames before, as in the game), and a
//   later opening;
// - the first view of each tab, tapped once the shop is in (input is
//   blocked while it opens);
// - the worst and mean frame while the shop's pages slide and the gallery's
//   grid scrolls (rows recycled), frame by frame, from when each is in.
// - the frames in which the pictures are drawn ahead (one a quiet frame);
// each as wall time and the main thread's processor time (cpu).
// Set SDL_FRAMEBUFFER_ACCELERATION=0 to leave out llvmpipe's emulated present.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <ctime>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "engine/ui/list_view.h"
#include "engine/ui/scroll_area.h"
#include "frontend/display.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "play/session/gameplay_manager.h"
#include "profile/theme_data.h"
#include "screens/gallery/popup_shop.h"
#include "screens/game/game_scene.h"
#include "screens/shop/shop_controller.h"
#include "software_window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double Ms(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Processor time of the calling (main) thread, ms: what a frame costs there
// whatever else runs on the machine.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

struct Run {
    engine::Engine* e;
    frontend::SdlRenderer* r;
    double presentMs = 0;  // the last frame's present alone
    double stepCpuMs = 0;  // the last frame's Engine::Step (update, draw list), processor time
    void Step() {
        const double c0 = CpuMs();
        e->Step(kFrame);
        stepCpuMs = CpuMs() - c0;
        const auto t0 = Clock::now();
        r->Present();
        presentMs = Ms(t0);
        if (std::getenv("BENCH_TRACE"))
            std::fprintf(stderr, "  frame step %7.3f present %7.3f ms, %d items drawn, %d still\n",
                         stepCpuMs, presentMs, r->stats().items, r->stats().stillItems);
    }
    // `action`, then one drawn frame: wall and processor time of both.
    void Timed(const char* name, const std::function<void()>& action) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        action();
        Step();
        const double cpu = CpuMs() - c0;
        std::printf("%-40s %6.3f ms (cpu %6.3f, step %6.3f)\n", name, Ms(t0), cpu, stepCpuMs);
        std::printf("  %d items drawn, %d copied from the still layer\n", r->stats().items,
                    r->stats().stillItems);
    }
    // Frames with `each(i)` before each while `more(i)`: mean and worst,
    // wall and processor time.
    void Frames(const char* name, int frames, const std::function<void(int)>& each,
                const std::function<bool(int)>& more = {}) {
        double sum = 0, worst = 0, cpuSum = 0, cpuWorst = 0, present = 0, stepWorst = 0;
        long still = 0, items = 0;
        int i = 0;
        for (; more ? more(i) : i < frames; ++i) {
            const auto t0 = Clock::now();
            const double c0 = CpuMs();
            each(i);
            Step();
            const double ms = Ms(t0), cpu = CpuMs() - c0;
            sum += ms;
            worst = std::max(worst, ms);
            cpuSum += cpu;
            cpuWorst = std::max(cpuWorst, cpu);
            present += presentMs;
            stepWorst = std::max(stepWorst, stepCpuMs);
            still += r->stats().stillItems;
            items += r->stats().items + r->stats().stillItems;
        }
        i = std::max(i, 1);
        std::printf("%-40s %6.3f ms mean %6.3f worst (cpu %6.3f / %6.3f; %d frames)\n", name,
                    sum / i, worst, cpuSum / i, cpuWorst, i);
        std::printf("  present alone %.3f ms mean; step worst %.3f ms (cpu); %ld of %ld items a "
                    "frame from the still layer\n",
                    present / i, stepWorst, still / i, items / i);
    }
};

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    core::InstallSettings(core::MakeMemorySettingsStore());
    // Past the first-level guide, whose hand would move under the popups
    // (the still layer would then hold the board only).
    core::Settings().SetInt("current_level1", 12);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::EngineDef ed;
    auto window = bench::OpenSoftwareWindow(720, 1280, ed);
    if (!window) {
        std::fprintf(stderr, "bench: %s\n", window.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* r = window->renderer;
    engine::Engine e(std::move(ed));
    r->RegisterSizes(e.sprites());
    gameplay::RegisterGameScene(e, {});
    e.LoadScene(gameplay::kGameSceneIndex);
    Run run{&e, r};
    // The board settles and the skins are drawn ahead in quiet frames, as
    // in the game before a player reaches the shop.
    for (int i = 0; i < 30; ++i)
        run.Step();
    int settle = 30;
    run.Frames("frames drawing pictures ahead", 0, [&](int) { ++settle; }, [&](int i) {
        // At the game's pace, so the worker keeps up as it does in the game.
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        return i < 90 || (r->textures().AheadLeft() > 0 && i < 2000);
    });
    auto* shop = e.FindObjectOfType<gameplay::ShopController>(true);
    auto* gallery = e.FindObjectOfType<gameplay::PopupShop>(true);
    if (shop == nullptr || gallery == nullptr) {
        std::fprintf(stderr, "bench: the game scene has no shop or gallery\n");
        return 1;
    }
    const char* how = std::getenv("SDL_FRAMEBUFFER_ACCELERATION") ? "drawing" : "with present";
    std::printf("(software renderer, %s; %d frames to settle and draw %zu pictures ahead)\n", how,
                settle, r->textures().Ahead().size());
    run.Frames("board alone (for comparison)", 120, [](int) {});
    const int uploads = r->textures().uploads();
    run.Timed("shop, first opening", [&] { shop->Open(); });
    // A tab is tapped once the popup is in (input is blocked while it opens).
    run.Frames("shop, opening animation", 30, [](int) {});
    for (int tab = 0; tab < 3; ++tab) {
        // Each tab's pictures are drawn the first time it shows.
        const std::string name = "shop, first view of tab " + std::to_string(tab);
        run.Timed(name.c_str(), [&] { shop->ChangeToggleIndex(tab); });
    }
    std::printf("  %d pictures uploaded\n", r->textures().uploads() - uploads);
    shop->ChangeToggleIndex(0);
    auto* pages = e.GetBehaviour<engine::ScrollArea>(shop->panelTube);
    const float span = pages->MaxOffset();
    run.Frames("shop, pages sliding", 240, [&](int i) {
        const float t = static_cast<float>(i % 120) / 119.0f;
        pages->SetOffset(span * (i < 120 ? t : 1 - t));
    });
    shop->Close();
    for (int i = 0; i < 30; ++i)
        run.Step();
    run.Timed("shop, second opening", [&] { shop->Open(); });
    for (int i = 0; i < 30; ++i)
        run.Step();
    run.Timed("gallery, first opening", [&] { gallery->Open(); });
    // A finger scrolls once the gallery is in.
    run.Frames("gallery, opening animation", 30, [](int) {});
    auto* list = e.GetBehaviour<engine::ListView>(gallery->m_LoopListViewTheme);
    const float height = list->MaxOffset();
    run.Frames("gallery, grid scrolling", 240, [&](int i) {
        const float t = static_cast<float>(i % 120) / 119.0f;
        list->SetOffset(height * (i < 120 ? t : 1 - t));
    });
    std::printf("  %d row fills\n", list->fills());
    gallery->OnClickBack();
    for (int i = 0; i < 30; ++i)
        run.Step();
    run.Timed("gallery, second opening", [&] { gallery->Open(); });
    return 0;
}
