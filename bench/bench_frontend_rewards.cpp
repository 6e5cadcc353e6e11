// The frame time (update and draw) of the win popup's animation with SDL's
// software renderer on the offscreen video driver, drawing only (no emulated
// present), in milliseconds, at 720 x 1280 over a 16-tube board:
// - the win popup from its opening to its last pose, both bars counting
//   (confetti, praise banner, stars, the two fills);
// - the reward chest from its opening to its reward shown (shake, two
//   particle bursts, icons flying out, the claim button growing).
// The worst frame should stay under 4 ms; the board alone is measured first,
// so on a loaded machine the popup's own share can be read off.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "frontend/display.h"
#include "software_window.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "play/session/gameplay_manager.h"
#include "profile/theme_data.h"
#include "profile/user_data_manager.h"
#include "screens/game/game_scene.h"
#include "screens/rewards/popup_reward_chest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

StructLevel Tubes(int n) {
    StructLevel l;
    l.no = 12;  // past the first levels: no guide moves under the popups
    for (int k = 0; k < n / 2; ++k) {
        for (int t = 0; t < 2; ++t) {
            Data s;
            s.stick = {k + 1, k + 1, 0, 0};
            l.data.push_back(s);
        }
    }
    return l;
}

// This thread's processor time: on a shared machine the wall clock of a
// frame also counts the time slices other processes took.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Figures {
    std::vector<double> all;
    std::vector<double> cpu;
    std::vector<double> step;  // processor time of Engine::Step (update, draw list queued)
    void Print(const char* name) {
        Print(name, all, "wall");
        Print(name, cpu, "cpu ");
        Print(name, step, "step");
    }
    static void Print(const char* name, std::vector<double>& all, const char* clock) {
        std::sort(all.begin(), all.end());
        double sum = 0;
        for (double v : all)
            sum += v;
        const double mean = all.empty() ? 0 : sum / static_cast<double>(all.size());
        std::printf("%-38s %s %6.3f ms mean %6.3f median %6.3f p99 %6.3f worst (%zu frames)\n",
                    name, clock, mean, all[all.size() / 2], all[all.size() * 99 / 100], all.back(),
                    all.size());
    }
};

Figures Measure(engine::Engine& e, frontend::SdlRenderer& r, int frames) {
    Figures f;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        e.Step(kFrame);
        const double c1 = CpuMs();
        r.Present();
        f.cpu.push_back(CpuMs() - c0);
        f.step.push_back(c1 - c0);
        f.all.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (std::getenv("BENCH_TRACE"))
            std::fprintf(stderr,
                         "  frame %3d cpu %7.3f %7.3f ms (step %7.3f present %7.3f), %d items "
                         "drawn, %d still (prefix %d, %d waited, %d stretched)\n",
                         i, f.cpu.back(), f.all.back(), f.step.back(), f.cpu.back() - f.step.back(),
                         r.stats().items, r.stats().stillItems,
                         r.stats().stillPrefix, r.stats().waited, r.stats().stretched);
    }
    return f;
}

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    core::InstallSettings(core::MakeMemorySettingsStore());
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);  // drawing only
    engine::EngineDef ed;
    auto window = bench::OpenSoftwareWindow(720, 1280, ed);
    if (!window) {
        std::fprintf(stderr, "bench: %s\n", window.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* r = window->renderer;
    engine::Engine e(std::move(ed));
    r->RegisterSizes(e.sprites());
    gameplay::RegisterGameScene(e, {.startLevel = Tubes(16)});
    e.LoadScene(gameplay::kGameSceneIndex);
    // The scene's controller is in the engine's tree once the scene is built.
    const auto controller = [&e] { return e.FindObjectOfType<gameplay::GameplayManager>(); };
    for (int i = 0; i < 600 && !(controller() && controller()->started); ++i) {
        e.Step(kFrame);
        r->Present();
    }
    bench::SettleDrawingAhead(*r, [&] {
        e.Step(kFrame);
        r->Present();
    });
    gameplay::GameplayManager* gm = controller();
    if (gm == nullptr || gm->winScreen == nullptr) {
        std::fprintf(stderr, "bench: the game scene did not start\n");
        return 1;
    }
    const char* acc = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
    std::printf("(%s; SDL_FRAMEBUFFER_ACCELERATION=%s)\n",
                acc && std::string(acc) == "0" ? "drawing" : "with present", acc ? acc : "default");

    // The board alone, for the popup's own share of a frame on a loaded machine.
    Measure(e, *r, 100).Print("16-tube board alone");

    // Both bars part-way: the popup's whole animation, no hand-off.
    DataUser& profile = UserDataManager::Instance().DataUser();
    profile.currentLevelChest = 1;
    profile.level = 6;
    profile.nextLevelSkin = 8;
    gm->winScreen->Show(1);
    Measure(e, *r, 100).Print("win popup, opening to last pose");
    gm->winScreen->Hide();

    auto* chest = e.FindObjectOfType<gameplay::PopupRewardChest>(true);
    if (chest == nullptr)
        return 1;
    chest->ShowPopup();
    Measure(e, *r, 190).Print("reward chest, opening to claim shown");
    return 0;
}
