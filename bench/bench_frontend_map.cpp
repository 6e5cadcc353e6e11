// The level map's frame time (update and draw) with SDL's software renderer
// on the offscreen video driver, while a finger flings it over 1,900 rows
// (9,500 levels), at the four window shapes the game is checked at, in
// milliseconds. The game scene is the real one: the map opened by its
// button over a board, its pooled rows refilled as they wrap. "Drawing
// only" (the default) leaves out the emulated GPU's upload of the window
// (SDL_FRAMEBUFFER_ACCELERATION=0); set it to 1 to count that too.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "engine/ui/reach.h"
#include "frontend/display.h"
#include "software_window.h"
#include "frontend/picture_book.h"
#include "frontend/sdl_renderer.h"
#include "play/session/gameplay_manager.h"
#include "profile/theme_data.h"
#include "profile/user_data_manager.h"
#include "screens/game/game_scene.h"
#include "screens/map/map_chil_control.h"
#include "screens/map/map_list_control.h"
#include "screens/map/row_map_chil_control.h"
#include "screens/map/scroll_view_custom.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRows = 1900;

double Ms(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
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
    void Print(const char* shape, int rows, const char* clock = "wall") {
        std::sort(all.begin(), all.end());
        double mean = 0;
        for (double v : all)
            mean += v;
        mean /= std::max<size_t>(all.size(), 1);
        const double p99 = all.empty() ? 0 : all[all.size() * 99 / 100];
        std::printf(
            "map fling %-9s %4d rows, %-4s %6.3f ms mean %6.3f median %6.3f p99 %6.3f worst "
            "(%zu frames)\n",
            shape, rows, clock, mean, all.empty() ? 0 : all[all.size() / 2], p99,
            all.empty() ? 0 : all.back(), all.size());
    }
};

int RunShape(int w, int h, bool present) {
    core::InstallSettings(core::MakeMemorySettingsStore());
    UserDataManager::InstallInstance(nullptr);
    // Every level up to the last row played: each tile with its badge and mark.
    core::Settings().SetInt("highest_level", kRows * 5);
    // Past the first-level guide, whose hand would move under the map.
    core::Settings().SetInt("current_level1", 12);
    engine::EngineDef ed;
    auto window = bench::OpenSoftwareWindow(w, h, ed);
    if (!window) {
        std::fprintf(stderr, "bench: %s\n", window.error().c_str());
        return 1;
    }
    frontend::SdlRenderer* r = window->renderer;
    ed.screenWidth = w;
    ed.screenHeight = h;
    engine::Engine e(std::move(ed));
    r->RegisterSizes(e.sprites());
    gameplay::RegisterGameScene(e, {});
    e.LoadScene(gameplay::kGameSceneIndex);
    // Presented every frame: SDL queues drawing until then (or until a
    // texture is made), so a frame not presented would measure nothing.
    (void)present;
    double stepCpu = 0;  // the last frame's Engine::Step (update, draw list queued), processor time
    auto step = [&] {
        const double c0 = CpuMs();
        e.Step(kFrame);
        stepCpu = CpuMs() - c0;
        r->Present();
    };
    // The scene's controller is in the engine's tree once the scene is built.
    const auto controller = [&e] { return e.FindObjectOfType<gameplay::GameplayManager>(); };
    for (int i = 0; i < 600 && !(controller() && controller()->started); ++i)
        step();
    bench::SettleDrawingAhead(*r, step);
    auto* map = e.FindObjectOfType<gameplay::MapListControl>(true);
    if (map == nullptr) {
        std::fprintf(stderr, "bench: no level map in the scene\n");
        return 1;
    }
    map->Open();
    if (const char* hide = std::getenv("BENCH_HIDE")) {
        // Experiments: hide named nodes (comma separated) to see their cost.
        std::string names = hide;
        size_t pos = 0;
        while (pos <= names.size()) {
            size_t end = names.find(',', pos);
            if (end == std::string::npos)
                end = names.size();
            const std::string n = names.substr(pos, end - pos);
            if (engine::NodeId id = e.FindNode(n))
                e.SetActive(id, false);
            pos = end + 1;
        }
    }
    for (int i = 0; i < 40; ++i)
        step();
    gameplay::ScrollViewCustom* list = map->list();
    if (std::getenv("BENCH_STILL")) {
        Figures still;
        for (int i = 0; i < 60; ++i) {
            const auto t0 = Clock::now();
            step();
            still.all.push_back(Ms(t0));
        }
        still.Print("still", 0);
    }
    const engine::Vec2 at = engine::ReachOf(e, list->node()).tapAt;
    if (const char* off = std::getenv("BENCH_OFF")) {
        // Experiments: parts of every tile left out, to see their cost.
        const std::string what = off;
        for (int k = 0; k < list->PoolSize(); ++k)
            for (auto& t : list->RowAt(k)->mapChilControls) {
                if (what.find("text") != std::string::npos)
                    e.Get(t->txtLevel)->text->enabled = false;
                if (what.find("tile") != std::string::npos)
                    e.Get(t->node())->image->enabled = false;
                if (what.find("marks") != std::string::npos) {
                    e.Get(t->objCheck)->image->enabled = false;
                    e.Get(t->imgLevel)->image->enabled = false;
                }
            }
        if (what.find("bg") != std::string::npos)
            e.Get(list->node())->image->color.a = 0;
    }
    Figures f, cpu, stepPart;
    // Fling after fling, as a fast finger does (a press, three frames of
    // 150 pixels up, a release), the next as soon as the last has lost two
    // thirds of its speed, down to the 1,900th row.
    const float perFrame = 150.0f;
    int frames = 0, phase = -1;
    engine::Vec2 p = at;
    while (list->minRow < kRows - list->PoolSize() && frames < 20000) {
        if (phase < 0 && (!list->moving() || list->speed() < list->momentumDef.maxSpeed / 3)) {
            p = at;
            e.PostPointerDown(p);
            phase = 0;
        } else if (phase >= 0 && phase < 3) {
            p.y += perFrame;
            e.PostPointerMove(p);
            ++phase;
        } else if (phase == 3) {
            e.PostPointerUp(p);
            phase = -1;
        }
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        step();
        cpu.all.push_back(CpuMs() - c0);
        stepPart.all.push_back(stepCpu);
        f.all.push_back(Ms(t0));
        if (std::getenv("BENCH_TRACE"))
            std::fprintf(stderr, "  frame %4d cpu %7.3f wall %7.3f ms (step %7.3f present %7.3f), "
                         "%d items drawn, %d still (prefix %d, %d waited, %d stretched)\n",
                         frames, cpu.all.back(), f.all.back(), stepCpu, cpu.all.back() - stepCpu,
                         r->stats().items,
                         r->stats().stillItems, r->stats().stillPrefix, r->stats().waited,
                         r->stats().stretched);
        ++frames;
    }
    std::printf("  last frame: %d items, %d batches, %d vertices\n", r->stats().items,
                r->stats().batches, r->stats().vertices);
    const std::string name = std::to_string(w) + "x" + std::to_string(h);
    f.Print(name.c_str(), list->minRow + list->PoolSize());
    cpu.Print(name.c_str(), list->minRow + list->PoolSize(), "cpu");
    stepPart.Print(name.c_str(), list->minRow + list->PoolSize(), "step");
    map->CloseIntant();
    return 0;
}

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    const char* v = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
    const bool present = !(v && std::string(v) == "0");
    std::printf("(%s; software renderer)\n", present ? "with present" : "drawing only");
    const int shapes[][2] = {{720, 1280}, {1280, 720}, {400, 900}, {360, 640}};
    const int count = std::getenv("BENCH_ONE") ? 1 : 4;
    for (int k = 0; k < count; ++k)
        if (int rc = RunShape(shapes[k][0], shapes[k][1], present); rc != 0)
            return rc;
    core::InstallSettings(nullptr);
    return 0;
}
