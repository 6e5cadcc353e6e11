// The time of one frame (update and draw) of the game scene with 16 tubes and
// 4 pours under way: with the null backend, and with SDL's software renderer
// on the offscreen video driver (720 x 1280). Prints milliseconds per frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "gameplay/bottle_control.h"
#include "gameplay/game_scene.h"
#include "gameplay/gameplay_manager.h"
#include "meta/theme_data.h"

namespace {

// Eight pairs of half-full tubes of one colour: each pair is one legal pour.
StructLevel SixteenTubes() {
    StructLevel l;
    l.no = 1;
    for (int k = 0; k < 8; ++k) {
        for (int t = 0; t < 2; ++t) {
            Data s;
            s.stick = {k + 1, k + 1, 0, 0};
            l.data.push_back(s);
        }
    }
    return l;
}

struct Figures {
    double mean = 0, worst = 0;
    int frames = 0;
};

// `present` shows the frame: SDL queues drawing until then, so it belongs to the frame's time.
Figures Measure(engine::Engine& e, bool& ok, const std::function<void()>& present = {}) {
    constexpr float kFrame = 1.0f / 60.0f;
    Figures f;
    auto step = [&] {
        e.Step(kFrame);
        if (present)
            present();
    };
    for (int i = 0; i < 600 && !(gameplay::GameplayManager::instance &&
                                 gameplay::GameplayManager::instance->started);
         ++i)
        step();
    gameplay::GameplayManager* gm = gameplay::GameplayManager::instance;
    ok = gm && gm->bottleControls.size() == 16;
    if (!ok)
        return f;
    for (int i = 0; i < 30; ++i)
        step();
    for (int p = 0; p < 4; ++p) {
        gm->TapTube(2 * p);
        step();
        gm->TapTube(2 * p + 1);
        step();
    }
    for (int i = 0; i < 6; ++i)  // all four on their way
        step();
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 60; ++i) {
        const auto t0 = Clock::now();
        step();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        f.mean += ms;
        f.worst = std::max(f.worst, ms);
        ++f.frames;
    }
    f.mean /= f.frames;
    int working = 0;
    for (auto* b : gm->bottleControls)
        working += b->isWorking;
    if (working == 0)
        ok = false;  // the pours ended before the measurement did
    return f;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-34s %8.3f ms/frame mean  %8.3f ms worst  (%d frames, budget 16.7 ms)\n", name,
                f.mean, f.worst, f.frames);
}

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    core::InstallSettings(core::MakeMemorySettingsStore());
    {
        engine::Engine e;
        gameplay::RegisterGameScene(e, {.startLevel = SixteenTubes()});
        e.LoadScene(gameplay::kGameSceneIndex);
        bool ok = false;
        Figures f = Measure(e, ok);
        if (!ok) {
            std::fprintf(stderr, "bench: the 16-tube board did not start or pour\n");
            return 1;
        }
        Print("null renderer", f);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    frontend::DisplayDef dd;
    dd.width = 720;
    dd.height = 1280;
    dd.software = true;
    dd.vsync = false;
    auto display = frontend::Display::Open(dd);
    if (!display) {
        std::fprintf(stderr, "bench: %s\n", display.error().c_str());
        return 1;
    }
    auto renderer =
        frontend::SdlRenderer::Create((*display)->renderer(), (*display)->font(),
                                      frontend::PictureBook::Load(meta::SkinPictures()));
    if (!renderer) {
        std::fprintf(stderr, "bench: %s\n", renderer.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* r = renderer->get();
    engine::EngineDef ed;
    ed.renderer = std::move(*renderer);
    engine::Engine e(std::move(ed));
    r->RegisterSizes(e.sprites());
    gameplay::RegisterGameScene(e, {.startLevel = SixteenTubes()});
    e.LoadScene(gameplay::kGameSceneIndex);
    bool ok = false;
    Figures f = Measure(e, ok, [r] { r->Present(); });
    if (!ok) {
        std::fprintf(stderr, "bench: the 16-tube board did not start or pour\n");
        return 1;
    }
    Print("SDL software renderer (offscreen)", f);
    std::printf("  last frame: %d items, %d batches, %d vertices\n", r->stats().items,
                r->stats().batches, r->stats().vertices);
    return 0;
}
