// watersort-tools settings list|get|set|delete KEY [VALUE] [--type T] [--data-dir DIR]
// Reads and changes the settings store, so nobody opens the database by hand.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/escape.h"
#include "core/data_dir.h"
#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace settings_command {

using core::ValueType;

struct Options {
    std::string action;
    std::string key;
    std::optional<std::string> value;
    std::optional<std::string> type;
    std::optional<std::string> dataDir;
};

// Keys and values in messages are escaped by the caller; paths come escaped.
int BadInput(const std::string& message) {
    std::fprintf(stderr, "settings: %s\n", message.c_str());
    return tools_app::kExitBadInput;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "settings: %s\n", message.c_str());
    return tools_app::kExitFailure;
}

// One entry per line: control characters and invalid UTF-8 are escaped.
std::string Escaped(const std::string& text) {
    return base::Escape(text);
}

// Valid UTF-8 without control characters other than a newline or a tab
// (a backslash is data here).
bool IsPlainText(std::string text) {
    for (char& c : text) {
        if (c == '\\' || c == '\n' || c == '\t')
            c = ' ';
    }
    return base::Escape(text) == text;
}

std::optional<int32_t> ParseInt(const std::string& text) {
    int32_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, v);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(const std::string& text) {
    float v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, v);
    if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int Run(const Options& o) {
    std::optional<ValueType> type;
    if (o.type) {
        type = core::ParseValueType(*o.type);
        if (!type)
            return BadInput(fmt::format("unknown type \"{}\" (use int, float or string)", *o.type));
    }
    const bool isList = o.action == "list";
    const bool isSet = o.action == "set";
    if (!isList && o.key.empty())
        return BadInput(fmt::format("{} needs a KEY", o.action));
    if (isList && !o.key.empty())
        return BadInput("list takes no KEY");
    if (isSet && !o.value)
        return BadInput("set needs a KEY and a VALUE");
    if (!isSet && o.value)
        return BadInput(fmt::format("{} takes no VALUE", o.action));

    const bool reading = o.action == "list" || o.action == "get";
    // Reading never makes a folder: a mistyped one is an error, not a new one.
    core::DataDirDef dd;
    if (o.dataDir)
        dd.given = *o.dataDir;
    dd.readOnly = reading;
    auto dir = core::ResolveDataDir(dd);
    if (!dir)
        return Failure(dir.error());
    // Reading commands open read-only: a damaged database is reported, not
    // moved aside. Under WAL a reader does not wait for another process's
    // write lock; a writer waits for it up to the timeout, and a write that
    // still fails is reported, not kept for later.
    core::SqliteStoreDef sd;
    sd.busyTimeoutMs = 5000;
    sd.keepFailedWrites = false;
    sd.readOnly = reading;
    sd.playDefaultsIfNewer = false;  // a newer version's file is refused, not ignored
    auto opened = core::OpenSqliteSettingsStore(*dir / core::kSettingsFileName, sd);
    if (!opened)
        return Failure(opened.error());
    core::ISettingsStore& store = **opened;

    std::vector<core::SettingsEntry> entries;
    if (!isSet) {
        for (auto& e : store.List()) {
            if ((isList || e.key == o.key) && (!type || e.type == *type))
                entries.push_back(e);
        }
    }
    const std::string what = type ? fmt::format("{} value", core::ValueTypeName(*type)) : "value";

    if (isList) {
        for (const auto& e : entries) {
            std::printf("%s\t%s\t%s\n", Escaped(e.key).c_str(), core::ValueTypeName(e.type).c_str(),
                        Escaped(e.text).c_str());
        }
        return tools_app::kExitOk;
    }
    if (o.action == "get") {
        if (entries.empty())
            return Failure(fmt::format("no {} under \"{}\"", what, Escaped(o.key)));
        if (entries.size() == 1) {
            // As stored, so `get dud27 | jq .` works; only a value that is not
            // plain text (control bytes, invalid UTF-8) is printed escaped.
            const std::string& text = entries[0].text;
            if (IsPlainText(text)) {
                std::fwrite(text.data(), 1, text.size(), stdout);
                std::fputc('\n', stdout);
            } else {
                std::fprintf(stderr,
                             "settings: the value is not plain text; printed escaped (\\xNN)\n");
                std::printf("%s\n", Escaped(text).c_str());
            }
            return tools_app::kExitOk;
        }
        for (const auto& e : entries) {
            std::printf("%s\t%s\n", core::ValueTypeName(e.type).c_str(), Escaped(e.text).c_str());
        }
        return tools_app::kExitOk;
    }
    if (o.action == "delete") {
        if (entries.empty()) {
            std::fprintf(stderr, "settings: no %s under \"%s\"; nothing deleted\n", what.c_str(),
                         Escaped(o.key).c_str());
            return tools_app::kExitOk;
        }
        if (type) {
            store.DeleteKey(o.key, *type);
        } else {
            store.DeleteKey(o.key);
        }
        if (auto err = store.TakeWriteError())
            return Failure(*err);
        std::printf("deleted %zu %s under \"%s\"\n", entries.size(),
                    entries.size() == 1 ? "entry" : "entries", Escaped(o.key).c_str());
        return tools_app::kExitOk;
    }

    // set: without --type, the type already stored under the key, when there is exactly one.
    if (!type) {
        std::vector<ValueType> present;
        for (ValueType t : {ValueType::Int, ValueType::Float, ValueType::String}) {
            if (store.HasKey(o.key, t))
                present.push_back(t);
        }
        if (present.size() != 1) {
            return BadInput(fmt::format("\"{}\" holds {} types; give --type int|float|string",
                                        Escaped(o.key), present.empty() ? "no" : "several"));
        }
        type = present[0];
    }
    const std::string& text = *o.value;
    switch (*type) {
        case ValueType::Int: {
            auto v = ParseInt(text);
            if (!v) {
                return BadInput(fmt::format(
                    "\"{}\" is not an int (a whole number from -2147483648 to 2147483647)",
                    Escaped(text)));
            }
            store.SetInt(o.key, *v);
            break;
        }
        case ValueType::Float: {
            auto v = ParseFloat(text);
            if (!v)
                return BadInput(fmt::format(
                    "\"{}\" is not a float (a finite number such as 0.5 or -3)", Escaped(text)));
            store.SetFloat(o.key, *v);
            break;
        }
        case ValueType::String:
            store.SetString(o.key, text);
            break;
    }
    if (auto err = store.TakeWriteError())
        return Failure(*err);
    std::printf("set \"%s\" (%s)\n", Escaped(o.key).c_str(), core::ValueTypeName(*type).c_str());
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "settings", "list, read, change or delete stored settings", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("action", o->action, "list, get, set or delete")
            ->required()
            ->check(CLI::IsMember({"list", "get", "set", "delete"}));
        cmd.add_option("key", o->key, "the settings key");
        cmd.add_option("value", o->value, "the new value (set)");
        cmd.add_option("--type", o->type, "int, float or string (set: default the stored type)");
        cmd.add_option(
            "--data-dir", o->dataDir,
            "data folder (default: $XDG_DATA_HOME/watersort or ~/.local/share/watersort)");
        return [o] { return Run(*o); };
    });

}  // namespace settings_command
}  // namespace
