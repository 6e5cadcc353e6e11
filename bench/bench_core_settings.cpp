// Settings-store reads and writes per second (SQLite on a temporary folder,
// and the in-memory store for comparison) and dispatcher actions per second.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"

namespace {

namespace fs = std::filesystem;

// One SQLite store in a fresh temporary folder for the whole run.
struct TempStore {
    fs::path dir;
    std::unique_ptr<core::ISettingsStore> store;
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "watersort-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        auto opened = core::OpenSqliteSettingsStore(dir / "settings.db");
        if (!opened)
            std::abort();
        store = std::move(opened).value();
        for (int i = 0; i < 1000; ++i)
            store->SetInt("key" + std::to_string(i), i);
    }
    ~TempStore() {
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TempStore& Sqlite() {
    static TempStore s;
    return s;
}

core::ISettingsStore& Memory() {
    static auto s = [] {
        auto m = core::MakeMemorySettingsStore();
        for (int i = 0; i < 1000; ++i)
            m->SetInt("key" + std::to_string(i), i);
        return m;
    }();
    return *s;
}

core::ISettingsStore& StoreFor(const benchmark::State& state) {
    return state.range(0) == 0 ? Memory() : *Sqlite().store;
}

void BM_SettingsGetInt(benchmark::State& state) {
    core::ISettingsStore& s = StoreFor(state);
    const std::vector<std::string> keys = {"key1", "key500", "key999", "missing"};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.GetInt(keys[i++ & 3], 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsGetInt)->ArgName("sqlite")->Arg(0)->Arg(1);

void BM_SettingsSetInt(benchmark::State& state) {
    core::ISettingsStore& s = StoreFor(state);
    int32_t v = 0;
    for (auto _ : state)
        s.SetInt("current_level1", ++v);
    if (auto e = s.TakeWriteError())
        state.SkipWithError(e->c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsSetInt)->ArgName("sqlite")->Arg(0)->Arg(1)->UseRealTime();

// The profile document is the largest value the game writes.
void BM_SettingsSetString4k(benchmark::State& state) {
    core::ISettingsStore& s = StoreFor(state);
    std::string doc(4096, 'p');
    unsigned n = 0;
    for (auto _ : state) {
        // A changed value: SQLite skips writing (and syncing) an identical one.
        doc[n++ % doc.size()] ^= 1;
        s.SetString("dud27", doc);
    }
    if (auto e = s.TakeWriteError())
        state.SkipWithError(e->c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsSetString4k)->ArgName("sqlite")->Arg(0)->Arg(1)->UseRealTime();

// Another process holds the write lock: the first write waits the busy
// timeout (20 ms) once, every later one is kept in memory at once.
void BM_SettingsSetIntWhileLocked(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "watersort-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    {
        core::SqliteStoreDef def;
        def.retrySeconds = 1e9;  // keep them all in memory for the run
        auto store = std::move(core::OpenSqliteSettingsStore(dir / "settings.db", def)).value();
        store->SetInt("warm", 1);
        sqlite3* other = nullptr;
        sqlite3_open((dir / "settings.db").c_str(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const auto t0 = std::chrono::steady_clock::now();
        store->SetInt("current_level1", 0);  // starts the condition
        state.counters["first_write_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        int32_t v = 0;
        for (auto _ : state) {
            const int32_t k = v++;
            store->SetInt("key" + std::to_string(k & 255), k);
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsSetIntWhileLocked)->UseRealTime();

// The progression step's batch: two progress keys and the per-level record
// list of range(0) levels (10000 is the most there can be).
void BM_SettingsProgressionBatch(benchmark::State& state) {
    core::ISettingsStore& s = *Sqlite().store;
    std::string doc = R"({"mapChils":[)";
    for (int64_t i = 0; i < state.range(0); ++i)
        doc += std::string(i ? "," : "") +
               R"({"indexLEvelMap":2,"countLose":0,"countPlay":1,"indexLevel":-1})";
    doc += "]}";
    int32_t v = 0;
    for (auto _ : state) {
        core::SettingsBatch b;
        b.SetInt("highest_level", ++v);
        b.SetInt("current_level1", v);
        doc[20] = static_cast<char>('0' + (v & 7));  // a changed document
        b.SetString("data_level_user", doc);
        s.Apply(b);
    }
    state.counters["doc_bytes"] = static_cast<double>(doc.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsProgressionBatch)->Arg(100)->Arg(10000)->UseRealTime();

// A close whose writes cannot land (a full disk for the database): the
// progression keys and a record list of range(0) levels go to the recovery
// journal; then the next open replays it into the database.
void BM_SettingsCloseToJournalAndReplay(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "watersort-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path db = dir / "settings.db";
    std::string doc = R"({"mapChils":[)";
    for (int64_t i = 0; i < state.range(0); ++i)
        doc += std::string(i ? "," : "") +
               R"({"indexLEvelMap":2,"countLose":0,"countPlay":1,"indexLevel":-1})";
    doc += "]}";
    double closeMs = 0, replayMs = 0, journalBytes = 0;
    int32_t v = 0;
    for (auto _ : state) {
        core::SqliteStoreDef full;
        full.writeFault = [] { return true; };
        full.closeTimeoutMs = 0;
        auto store = std::move(core::OpenSqliteSettingsStore(db, full)).value();
        core::SettingsBatch b;
        b.SetInt("highest_level", ++v);
        b.SetInt("current_level1", v);
        b.SetString("data_level_user", doc);
        store->Apply(b);
        auto t0 = std::chrono::steady_clock::now();
        if (!store->Close().ok())
            std::abort();
        closeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count();
        store.reset();
        journalBytes = static_cast<double>(fs::file_size(db.string() + ".recovery"));
        t0 = std::chrono::steady_clock::now();
        auto next = core::OpenSqliteSettingsStore(db);
        replayMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        if (!next || fs::exists(db.string() + ".recovery"))
            std::abort();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["close_ms"] = closeMs / n;
    state.counters["open_and_replay_ms"] = replayMs / n;
    state.counters["journal_bytes"] = journalBytes;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_SettingsCloseToJournalAndReplay)->Arg(100)->Arg(10000)->UseRealTime();

// Queue a frame's worth of actions, then run them in one frame.
void BM_DispatcherQueueAndRun(benchmark::State& state) {
    core::MainThreadDispatcher d([] { return 0.0; });
    d.SetReady(true);
    const int64_t perFrame = state.range(0);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < perFrame; ++i)
            d.RunOnMainThread([&sum] { ++sum; });
        d.Update(0.016);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_DispatcherQueueAndRun)->Arg(1)->Arg(100)->Arg(10000);

// Four worker threads queue while the main thread runs frames.
void BM_DispatcherFromFourThreads(benchmark::State& state) {
    constexpr int kThreads = 4;
    constexpr int kEach = 25000;
    int64_t total = 0;
    for (auto _ : state) {
        core::MainThreadDispatcher d([] { return 0.0; });
        d.SetReady(true);
        int64_t ran = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&d, &ran] {
                for (int i = 0; i < kEach; ++i)
                    d.RunOnMainThread([&ran] { ++ran; });
            });
        }
        while (ran < kThreads * kEach)
            d.Update(0.016);
        for (auto& th : threads)
            th.join();
        total += ran;
    }
    state.SetItemsProcessed(total);
}
BENCHMARK(BM_DispatcherFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
