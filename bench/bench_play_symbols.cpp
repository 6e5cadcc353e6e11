// What the colour symbols cost a frame: a 13-tube board with six pours under
// way (the symbols follow every tilted layer), with the symbols off and on.
// Prints frames per second of the headless scene.
#include <benchmark/benchmark.h>

#include "base/log.h"
#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "level/struct_level.h"
#include "play/session/gameplay_manager.h"
#include "profile/user_data_manager.h"

namespace {

StructLevel Board13() {
    StructLevel lv;
    lv.no = 1;
    for (int t = 0; t < 13; ++t) {
        Data d;
        d.stick = t < 6 ? std::vector<int32_t>{t + 1, t + 1, 0, 0}
                        : (t < 12 ? std::vector<int32_t>{t - 5, 0, 0, 0}
                                  : std::vector<int32_t>{0, 0, 0, 0});
        lv.data.push_back(d);
    }
    return lv;
}

void BM_PouringFrames(benchmark::State& state) {
    core::InstallSettings(core::MakeMemorySettingsStore());
    core::Settings().SetInt("colour_symbols", static_cast<int>(state.range(0)));
    UserDataManager::InstallInstance(nullptr);
    base::log::SetMinLevel(base::LogLevel::Error);
    gameplay::GameSceneDef def;
    def.startLevel = Board13();
    gameplay::HeadlessSession s(def);
    s.Boot();
    auto& gm = s.gm();
    int frames = 0;
    for (auto _ : state) {
        if (!gm.IsBoardBusy()) {
            state.PauseTiming();
            gm.LoadLevelCheat(Board13());
            for (int i = 0; i < 6; ++i) {
                gm.TapTube(i);
                gm.TapTube(6 + i);
            }
            state.ResumeTiming();
        }
        s.engine().Step(gameplay::HeadlessSession::kFrame);
        ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    UserDataManager::InstallInstance(nullptr);
    core::InstallSettings(nullptr);
}
BENCHMARK(BM_PouringFrames)->Arg(0)->Arg(1)->ArgName("symbols");

}  // namespace
BENCHMARK_MAIN();
