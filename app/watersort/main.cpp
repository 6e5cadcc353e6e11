#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>

#include "ads_setup.h"
#include "base/log.h"
#include "base/resources.h"
#include "core/data_dir.h"
#include "core/data_dir_lock.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "headless_session.h"
#include "telemetry_setup.h"
#include "windowed.h"

int main(int argc, char** argv) {
    CLI::App app{"watersort: a water-sort puzzle"};
    std::string assets;
    std::optional<std::string> dataDir;
    app.add_option("--assets", assets,
                   "folder of the game's authored data (default: $WATERSORT_ASSETS, else the "
                   "source tree's assets/)");
    app.add_option("--data-dir", dataDir,
                   "folder of the stored progress (default: $XDG_DATA_HOME/watersort or "
                   "~/.local/share/watersort)");
    bool headless = false;
    HeadlessArgs headlessArgs;
    app.add_flag("--headless", headless, "run the game scene without a window, from --script");
    app.add_option("--script", headlessArgs.script, "headless: the script of commands to run");
    app.add_option("--level-file", headlessArgs.levelFile,
                   "start from this level file instead of the stored level");
    WindowedArgs windowedArgs;
    AddWindowedOptions(app, windowedArgs);
    TelemetryArgs telemetryArgs;
    AddTelemetryOptions(app, telemetryArgs);
    AdsArgs adsArgs;
    AddAdsOptions(app, adsArgs);
    CLI11_PARSE(app, argc, argv);
    if (headless && headlessArgs.script.empty()) {
        std::fprintf(stderr, "watersort: --headless needs --script FILE\n");
        return 2;
    }
    if (!assets.empty())
        base::resources::SetRoot(assets);

    // Without a place to keep progress the game would lose every move the
    // player makes: stop here with one line that says where it looked.
    core::DataDirDef dirDef;
    if (dataDir)
        dirDef.given = *dataDir;
    auto dir = core::ResolveDataDir(dirDef);
    if (!dir) {
        std::fprintf(stderr, "watersort: %s\n", dir.error().c_str());
        return 1;
    }
    // One game at a time on a folder: held until the process ends.
    auto folderLock = core::DataDirLock::Acquire(*dir);
    if (!folderLock) {
        std::fprintf(stderr, "watersort: %s\n", folderLock.error().c_str());
        return 1;
    }
    auto store = core::OpenSqliteSettingsStore(*dir / core::kSettingsFileName);
    if (!store) {
        std::fprintf(stderr, "watersort: %s\n", store.error().c_str());
        return 1;
    }
    core::InstallSettings(std::move(*store));
    auto telemetry = StartTelemetry(*dir, telemetryArgs);
    auto ads = StartAds(adsArgs, headless);
    if (!ads) {
        core::InstallSettings(nullptr);
        return 1;
    }

    int code = 0;
    if (headless) {
        headlessArgs.window = windowedArgs.window;
        headlessArgs.dataDir = dir->string();
        code = RunHeadlessSession(headlessArgs);
    } else {
        windowedArgs.levelFile = headlessArgs.levelFile;
        windowedArgs.dataDir = dir->string();
        code = RunWindowed(windowedArgs);
    }
    ads.reset();
    // Closed here, while the log still works: writes the store kept in memory
    // get their last chance to land, else go to the recovery journal; what
    // cannot be kept even there is said, and the run did not end well.
    if (auto closed = core::CloseSettings(); !closed) {
        std::fprintf(stderr, "watersort: progress lost: %s\n", closed.error().c_str());
        return code != 0 ? code : 1;
    }
    return code;
}
