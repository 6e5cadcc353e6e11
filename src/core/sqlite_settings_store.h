#pragma once
// The settings store on disk: one SQLite database (WAL journal, a full sync
// on every commit), so a write is durable when the call returns and a killed
// process never leaves a store that does not open.
#include <filesystem>
#include <memory>

#include "base/result.h"
#include "core/settings_store.h"

namespace core {

// Opens (or creates) the database at `path`. A file that is not a settings
// database, is corrupt or has another schema is renamed next to itself with a
// timestamp suffix (logged at error level) and a fresh store starts in its
// place. Fails only when no store can be had: the file cannot be created,
// opened or moved aside (permissions, a full disk, a folder in its place).
base::Result<std::unique_ptr<ISettingsStore>> OpenSqliteSettingsStore(
    const std::filesystem::path& path);

}  // namespace core
