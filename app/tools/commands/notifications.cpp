// watersort-tools notifications list [--data-dir DIR]
// Prints the stored schedule of local notifications, soonest first, in
// local time: time, title and body, one a line (control characters escaped).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/escape.h"
#include "core/data_dir.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "screens/notifications/notification_schedule.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace notifications_command {

struct Options {
    std::string action;
    std::string dataDir;
};

int Run(const Options& o) {
    auto dir = core::ResolveDataDir(o.dataDir);
    if (!dir) {
        std::fprintf(stderr, "notifications: %s\n", dir.error().c_str());
        return tools_app::kExitFailure;
    }
    // The listing changes nothing, so the store is opened read-only, with 5000 ms, five seconds,
    // to wait for a lock that a running game may hold.
    core::SqliteStoreDef sd;
    sd.busyTimeoutMs = 5000;
    sd.keepFailedWrites = false;
    sd.readOnly = true;
    auto opened = core::OpenSqliteSettingsStore(*dir / core::kSettingsFileName, sd);
    if (!opened) {
        std::fprintf(stderr, "notifications: %s\n", opened.error().c_str());
        return tools_app::kExitFailure;
    }
    // LoadSchedule takes no store and reads through the installed settings, so the store must be
    // in place before the call. It is taken out again right after, and the rest works on entries
    // alone.
    core::InstallSettings(std::move(*opened));
    auto entries = gameplay::LoadSchedule();
    core::InstallSettings(nullptr);
    // The stable sort keeps notifications with the same fireTicks in the order they were loaded.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.fireTicks < b.fireTicks; });
    if (entries.empty())
        std::printf("no notifications scheduled\n");
    for (const auto& n : entries) {
        // Title and body are escaped so that a tab or line break inside them cannot split the
        // record: two tabs part the three fields.
        std::printf("%s\t%s\t%s\n", gameplay::FormatLocalTicks(n.fireTicks).c_str(),
                    base::Escape(n.title).c_str(), base::Escape(n.body).c_str());
    }
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "notifications", "list the scheduled local notifications (local time)", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        // The parser admits only "list", so Run never looks at action.
        cmd.add_option("action", o->action, "list")->required()->check(CLI::IsMember({"list"}));
        cmd.add_option(
            "--data-dir", o->dataDir,
            "data folder (default: $XDG_DATA_HOME/watersort or ~/.local/share/watersort)");
        return [o] { return Run(*o); };
    });

}  // namespace notifications_command
}  // namespace
