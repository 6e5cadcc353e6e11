#pragma once
// The folder where the game keeps what outlives a launch (the settings
// database, files the developer tools write).
#include <filesystem>
#include <string>

#include "base/result.h"

namespace core {

// The settings database's file name inside the data folder.
inline constexpr const char* kSettingsFileName = "settings.db";

// The data folder: `override` when not empty, else $XDG_DATA_HOME/watersort
// (when that is an absolute path), else ~/.local/share/watersort. Creates it
// and proves it writable by writing a probe file. The error names the folder.
base::Result<std::filesystem::path> ResolveDataDir(const std::filesystem::path& override = {});

// The folder ResolveDataDir would choose, without touching the disk; empty
// when neither XDG_DATA_HOME nor HOME gives one.
std::filesystem::path DefaultDataDir();

}  // namespace core
