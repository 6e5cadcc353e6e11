// The headless script "tap 0" + "rebuild" repeated N times without a frame
// between (a tester's stress script): each pair cancels the tube views'
// tasks, so the run is linear in N only while CancelOwned visits the owner's
// own tasks. Prints seconds per 1,000 pairs for N = 2,000 and 8,000 (the scan
// of every task slot took 3.3 s and 30 s for the whole runs).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "base/log.h"
#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "profile/user_data_manager.h"

namespace {

void BM_TapRebuildPairs(benchmark::State& state) {
    const int pairs = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "tap 0\nrebuild\n";
    auto script = gameplay::ParseScript(text);
    base::log::SetMinLevel(base::LogLevel::Off);
    for (auto _ : state) {
        state.PauseTiming();
        core::InstallSettings(core::MakeMemorySettingsStore());
        UserDataManager::InstallInstance(nullptr);
        auto session =
            std::make_unique<gameplay::HeadlessSession>(gameplay::GameSceneDef{}, 720, 1280);
        session->Boot();
        std::ostringstream out, err;
        state.ResumeTiming();
        benchmark::DoNotOptimize(session->Run(*script, out, err));
        state.PauseTiming();
        session.reset();
        UserDataManager::InstallInstance(nullptr);
        core::InstallSettings(nullptr);
        state.ResumeTiming();
    }
    state.counters["s_per_1000_pairs"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * pairs / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TapRebuildPairs)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
