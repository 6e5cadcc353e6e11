#pragma once
// The folder where the game keeps what outlives a launch (the settings
// database, files the developer tools write).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace core {

// The settings database's file name inside the data folder.
inline constexpr const char* kSettingsFileName = "settings.db";

struct DataDirDef {
    // --data-dir as given; nullopt: the default folder. Given but empty is
    // refused: it would quietly be the player's real folder.
    std::optional<std::filesystem::path> given;
    // Reading commands: the folder must exist already; nothing is created
    // and no probe is written (a mistyped folder is an error, not a new one).
    bool readOnly = false;
    // For tests: answers in place of opening the probe file, with an errno (0:
    // let the real open run), so a folder root could write reads as one it cannot.
    std::function<int(const std::filesystem::path& probe)> probeFault;
};

// The data folder: `def.given`, else $XDG_DATA_HOME/watersort (when that is
// an absolute path), else ~/.local/share/watersort. Unless read-only, creates
// it and proves it writable by writing a probe file. The error names the folder.
base::Result<std::filesystem::path> ResolveDataDir(const DataDirDef& def);
// The same with `override` as the given folder (empty: the default).
base::Result<std::filesystem::path> ResolveDataDir(const std::filesystem::path& override = {});

// The folder ResolveDataDir would choose, without touching the disk; empty
// when neither XDG_DATA_HOME nor HOME gives one.
std::filesystem::path DefaultDataDir();

}  // namespace core
