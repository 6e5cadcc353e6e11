#include <CLI/CLI.hpp>

#include <cstdio>

#include "core/data_dir.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "engine/log.h"
#include "engine/resources.h"

int main(int argc, char** argv) {
    CLI::App app{"watersort: a water-sort puzzle"};
    std::string assets;
    std::string dataDir;
    app.add_option("--assets", assets, "folder of the game's authored data (default: built-in)");
    app.add_option("--data-dir", dataDir,
                   "folder of the stored progress (default: $XDG_DATA_HOME/watersort or "
                   "~/.local/share/watersort)");
    CLI11_PARSE(app, argc, argv);
    if (!assets.empty())
        engine::resources::SetRoot(assets);

    // Without a place to keep progress the game would lose every move the
    // player makes: stop here with one line that says where it looked.
    auto dir = core::ResolveDataDir(dataDir);
    if (!dir) {
        std::fprintf(stderr, "watersort: %s\n", dir.error().c_str());
        return 1;
    }
    auto store = core::OpenSqliteSettingsStore(*dir / core::kSettingsFileName);
    if (!store) {
        std::fprintf(stderr, "watersort: %s\n", store.error().c_str());
        return 1;
    }
    core::InstallSettings(std::move(*store));

    std::puts("watersort: the board front end is not built yet.");
    return 0;
}
