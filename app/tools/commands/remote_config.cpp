// watersort-tools remote-config show|fetch|serve [--file F] [--port P]
// Shows the cached remote configuration, fetches it as the game does, or
// serves the fetch from a JSON file on 127.0.0.1 for a running game to try.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "analytics/remote_config_controller.h"
#include "analytics/telemetry_keys.h"
#include "base/resources.h"
#include "core/data_dir.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "platform/outbox.h"
#include "platform/remote_config_client.h"
#include "platform/telemetry_config.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace remote_config_command {

struct Options {
    std::string action;
    std::string file;
    int port = 0;
    // Optional, so Run can tell a folder that was not given from an empty one and sets dd.given
    // only in the first case's absence.
    std::optional<std::string> dataDir;
    std::string endpoint;
};

// The type a signal handler may write to. The handler only sets the flag; the stopper thread in
// Serve polls it and does the real work.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}

// Returns the code it was given, so a caller prints and leaves in one statement.
int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "remote-config: %s\n", message.c_str());
    return code;
}

// 1 << 20 is 1048576 bytes, or 1 MiB.
constexpr size_t kMaxFileBytes = 1 << 20;
// Used only in the printed address. The route in Serve matches any path that ends in
// /namespaces/firebase:fetch, so other project names work too.
constexpr const char* kServePath = "/v1/projects/local/namespaces/firebase:fetch";

// The file's values as entries: {"entries": {...}} or a flat object; keys
// starting with "_" are comments. Numbers and flags become their text.
base::Result<base::Json> ReadEntries(const std::string& path) {
    auto text = base::resources::ReadFile(path, kMaxFileBytes);
    if (!text)
        return base::MakeError(text.error());
    // Parsing with exceptions off turns broken text into a discarded value, which the next test
    // reports as an error.
    base::Json j = base::Json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return base::MakeError(path + " is not a JSON object");
    // A reference into j, not a copy. Any "entries" key selects the wrapped form, so a flat file
    // cannot have a value of that name.
    const base::Json& src = j.contains("entries") ? j["entries"] : j;
    if (!src.is_object())
        return base::MakeError(path + ": \"entries\" is not an object");
    base::Json entries = base::Json::object();
    for (const auto& [k, v] : src.items()) {
        // Skipped before the type check, so a comment key may hold a list or an object that would
        // be refused elsewhere.
        if (!k.empty() && k[0] == '_')
            continue;
        // The entries are sent as text: 5 becomes "5" and true becomes "true". A null, list or
        // object makes the whole file an error, so no partial set is served.
        if (v.is_string())
            entries[k] = v.get<std::string>();
        else if (v.is_number() || v.is_boolean())
            entries[k] = v.dump();
        else
            return base::MakeError(path + ": the value of \"" + k + "\" is not text or a number");
    }
    return entries;
}

// Mixes in one byte at a time, with the product wrapping at 64 bits, so equal text gives an equal
// tag. The result is 16 hex digits inside the quotes an ETag needs. Reading unsigned char keeps
// bytes above 127 from being sign-extended into the high bits.
std::string Etag(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return fmt::format("\"{:016x}\"", h);
}

int Serve(const Options& o) {
    if (o.file.empty())
        return Fail(tools_app::kExitBadInput, "serve needs --file F");
    // A trial read, so a bad file ends the command before a port is opened; the values served are
    // read again at each request.
    if (auto first = ReadEntries(o.file); !first)
        return Fail(tools_app::kExitBadInput, first.error());
    httplib::Server server;
    // 64 * 1024 is 65536 bytes, the largest request body the server takes.
    server.set_payload_max_length(64 * 1024);
    const std::string file = o.file;
    server.Post(R"(/.*/namespaces/firebase:fetch)",
                [file](const httplib::Request& req, httplib::Response& res) {
                    // Read at every request, so edits to the file reach the next fetch.
                    auto entries = ReadEntries(file);
                    if (!entries) {
                        std::fprintf(stderr, "remote-config: %s\n", entries.error().c_str());
                        res.status = 500;
                        return;
                    }
                    base::Json body;
                    body["entries"] = *entries;
                    body["state"] = entries->empty() ? "EMPTY_CONFIG" : "UPDATE";
                    // The tag covers both entries and state, so editing a value changes it. It is
                    // set before the comparison, so the 304 answer carries it as well; a client
                    // that sends the current tag gets that status and no body.
                    const std::string etag = Etag(body.dump());
                    res.set_header("ETag", etag);
                    if (req.get_header_value("If-None-Match") == etag) {
                        res.status = 304;
                        return;
                    }
                    res.set_content(body.dump(), "application/json");
                });
    // With port 0 the system picks a free port and the call returns its number. A given port such
    // as 8080 comes back as 8080 when the bind succeeds and as -1 when it does not, so one test
    // covers both ways.
    const int port = o.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                 : (server.bind_to_port("127.0.0.1", o.port) ? o.port : -1);
    if (port <= 0)
        return Fail(tools_app::kExitFailure, fmt::format("cannot listen on 127.0.0.1:{}", o.port));
    std::printf("serving %s on http://127.0.0.1:%d%s\n", file.c_str(), port, kServePath);
    std::printf("run the game with --remote-config-endpoint http://127.0.0.1:%d%s\n", port,
                kServePath);
    // Listening blocks, and output to a pipe is buffered, so without the flush the address could
    // stay unseen while the server runs.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // server.stop() is not something a signal handler may call, so this thread looks at the flag
    // every 100 ms and stops the server from ordinary code.
    std::thread stopper([&server] {
        while (gStop == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.stop();
    });
    server.listen_after_bind();
    // Listening can also end without a signal. Setting the flag lets the stopper leave its loop;
    // without it join would wait forever. The join must come before server is destroyed, since the
    // thread holds a reference to it.
    gStop = 1;
    stopper.join();
    return tools_app::kExitOk;
}

int Run(const Options& o) {
    // Serving needs neither the data folder nor the settings store, so it branches off before both
    // are opened.
    if (o.action == "serve")
        return Serve(o);
    core::DataDirDef dd;
    if (o.dataDir)
        dd.given = *o.dataDir;
    auto dir = core::ResolveDataDir(dd);
    if (!dir)
        return Fail(tools_app::kExitFailure, dir.error());
    auto store = core::OpenSqliteSettingsStore(*dir / core::kSettingsFileName);
    if (!store)
        return Fail(tools_app::kExitFailure, store.error());
    core::InstallSettings(std::move(*store));
    auto& s = core::Settings();
    namespace k = Analytics::keys;

    if (o.action == "show") {
        // Made only to read its initial values, which are shown as the defaults.
        Analytics::RemoteConfigController defaults;
        auto intLine = [&](const char* key, int32_t def) {
            // Asking HasKey first tells a stored value from a fallback: a stored number equal to
            // the default still prints as stored.
            if (s.HasKey(key, core::ValueType::Int))
                std::printf("%-18s %d\n", key, s.GetInt(key, def));
            else
                std::printf("%-18s absent (default %d)\n", key, def);
        };
        intLine(k::levelUnlockAds, defaults.levelUnlockAds);
        intLine(k::timeAdsForce, defaults.timeAdsForce);
        if (s.HasKey(k::taichi_threshold, core::ValueType::Float))
            std::printf("%-18s %s\n", k::taichi_threshold,
                        fmt::format("{}", s.GetFloat(k::taichi_threshold, 0)).c_str());
        else
            std::printf("%-18s absent (default %s)\n", k::taichi_threshold,
                        fmt::format("{}", defaults.taichi_threshold).c_str());
        std::ifstream cache(*dir / platform::kRemoteConfigCacheFile);
        if (cache) {
            std::stringstream ss;
            ss << cache.rdbuf();
            base::Json j = base::Json::parse(ss.str(), nullptr, false);
            if (j.is_object())
                std::printf("cached template: %s\n",
                            j.dump(-1, ' ', true, base::Json::error_handler_t::replace).c_str());
        } else {
            std::printf("cached template: none\n");
        }
        return tools_app::kExitOk;
    }

    // fetch: as the game does at start, then apply and store the values.
    platform::DesktopRemoteConfigDef def;
    def.settings = platform::LoadRemoteConfigSettings(o.endpoint);
    if (def.settings.endpoint.empty())
        return Fail(tools_app::kExitBadInput,
                    "no endpoint: give --remote-config-endpoint URL or set one in "
                    "assets/config/remote_config.json");
    def.dataDir = *dir;
    // The outbox is optional here: if it does not open, the id stays at its default and the fetch
    // goes ahead.
    if (auto box = platform::Outbox::Open(*dir / platform::kOutboxFileName))
        def.appInstanceId = (*box)->InstallationId();
    def.languageCode = platform::SystemLanguageCode();
    auto client = std::make_shared<platform::DesktopRemoteConfig>(def);
    const platform::RemoteConfigFetch f = client->FetchNow();
    if (!f.ok)
        return Fail(tools_app::kExitFailure, "the fetch failed: " + f.error);
    std::printf("state %s\n", platform::StateName(f.state));
    // Key and value are printed as JSON strings, so a line break inside a value is escaped and
    // each entry stays on one line.
    for (const auto& [key, value] : f.entries)
        std::printf("  %s = %s\n", base::Json(key).dump(-1, ' ', true).c_str(),
                    base::Json(value).dump(-1, ' ', true).c_str());
    // The client is installed only around OnFetched, which takes the result already fetched; the
    // line printed after it shows what the controller holds then.
    platform::InstallRemoteConfigClient(client);
    Analytics::RemoteConfigController c;
    c.OnFetched(f);
    platform::InstallRemoteConfigClient(nullptr);
    std::printf("applied: levelUnlockAds %d, timeAdsForce %d, taichi_threshold %s\n",
                c.levelUnlockAds, c.timeAdsForce, fmt::format("{}", c.taichi_threshold).c_str());
    // Checked after the values are applied, so a failed write to the store still ends in
    // kExitFailure although the applied line was printed.
    if (auto err = s.TakeWriteError())
        return Fail(tools_app::kExitFailure, *err);
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "remote-config", "show, fetch or serve the remote configuration", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("action", o->action, "show, fetch or serve")
            ->required()
            ->check(CLI::IsMember({"show", "fetch", "serve"}));
        cmd.add_option("--file", o->file, "serve: the JSON file of values");
        // 0 is within the range and, like leaving the option out, asks for any free port.
        cmd.add_option("--port", o->port, "serve: the port on 127.0.0.1 (default: any free one)")
            ->check(CLI::Range(0, 65535));
        cmd.add_option("--remote-config-endpoint", o->endpoint,
                       "fetch: the fetch URL (default: assets/config/remote_config.json)");
        cmd.add_option(
            "--data-dir", o->dataDir,
            "data folder (default: $XDG_DATA_HOME/watersort or ~/.local/share/watersort)");
        return [o] { return Run(*o); };
    });

}  // namespace remote_config_command
}  // namespace
