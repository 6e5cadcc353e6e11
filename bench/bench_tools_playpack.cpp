// The whole pack played headless through taps by the play bot, from a fresh
// store at level 1: levels won, time and peak memory.
//   bench_tools_playpack [--levels N] [--memory-store]
// The store is SQLite in a fresh temporary folder unless --memory-store is
// given. Exit 0 only when every level played ends won.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "base/log.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "devtools/headless_session.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "tools/play_bot.h"

int main(int argc, char** argv) {
    int levels = 1900;
    bool memoryStore = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--levels" && i + 1 < argc) {
            levels = std::atoi(argv[++i]);
        } else if (a == "--memory-store") {
            memoryStore = true;
        } else {
            std::fprintf(stderr, "usage: %s [--levels N] [--memory-store]\n", argv[0]);
            return 2;
        }
    }
    base::log::SetMinLevel(base::LogLevel::Warning);
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("watersort-playpack-" + std::to_string(std::random_device{}()));
    if (memoryStore) {
        core::InstallSettings(core::MakeMemorySettingsStore());
    } else {
        fs::create_directories(dir);
        auto store = core::OpenSqliteSettingsStore(dir / "settings.db");
        if (!store) {
            std::fprintf(stderr, "playpack: %s\n", store.error().c_str());
            return 1;
        }
        core::InstallSettings(std::move(*store));
    }
    const auto start = std::chrono::steady_clock::now();
    tools::PlayBotReport r;
    {
        gameplay::HeadlessSession session;
        session.Boot();
        tools::PlayBotDef def;
        def.levels = levels;
        r = tools::PlayLevels(session, def, &std::cout);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int current =
        core::Settings().GetInt(meta::settings::KeyOf(meta::settings::kCurrentLevel), 0);
    const int highest =
        core::Settings().GetInt(meta::settings::KeyOf(meta::settings::kHighestLevel), 0);
    UserDataManager::InstallInstance(nullptr);
    core::InstallSettings(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("playpack: store %s\n", memoryStore ? "in memory" : "SQLite");
    std::printf("playpack: levels %d..%d played %d, won %d\n", r.firstLevel, r.lastLevel, r.played,
                r.won);
    std::printf("playpack: taps %d, repeated pours (hidden layers) %d\n", r.taps, r.repeatedPours);
    std::printf("playpack: game time %.0f s, wall time %.1f s (%.1f levels/s)\n", r.gameSeconds,
                wall, wall > 0 ? r.won / wall : 0.0);
    std::printf("playpack: peak memory %ld MB\n", usage.ru_maxrss / 1024);
    std::printf("playpack: stored \"current_level1\" %d, \"highest_level\" %d\n", current, highest);
    for (const std::string& f : r.failures)
        std::printf("playpack: not won: %s\n", f.c_str());
    const bool progressOk = current == r.lastLevel + 1 && highest == r.lastLevel + 1;
    if (!progressOk)
        std::printf("playpack: the stored progress does not follow the levels won\n");
    return r.won == levels && progressOk ? 0 : 1;
}
