#pragma once
// The settings store on disk: one SQLite database (WAL journal, a full sync
// on every commit), so a write is durable when the call returns and a killed
// process never leaves a store that does not open.
#include <filesystem>
#include <functional>
#include <memory>

#include "base/result.h"
#include "core/settings_store.h"

namespace core {

struct SqliteStoreDef {
    // How long a call waits for another process's write lock. The game keeps
    // it short (a frame must not wait); tools may wait as long as they like.
    int busyTimeoutMs = 20;
    // A write that cannot land now is kept in memory and retried (the game).
    // Off: it is dropped and reported through TakeWriteError (tools).
    bool keepFailedWrites = true;
    // Opens for reading only: nothing is created, written or moved aside; a
    // damaged database is an error, and a missing one an empty store.
    bool readOnly = false;
    // How long the last attempt at close waits for the lock before the kept
    // writes go to the recovery journal.
    int closeTimeoutMs = 2000;
    // Seconds between attempts to land writes kept in memory.
    double retrySeconds = 1.0;
    // A database made by a newer version (a higher user_version) is never
    // written. The game plays from defaults (an empty store in memory, said
    // in one error line); a tool that writes is refused.
    bool playDefaultsIfNewer = true;
    // For tests: called before every commit; true makes it fail as a full disk would.
    std::function<bool()> writeFault;
    // For tests: true makes writing the recovery journal fail as a full disk would.
    std::function<bool()> journalFault;
};

// Opens (or creates) the database at `path`. A file that is not a settings
// database, is corrupt or has a settings table without the columns the store
// reads is renamed next to itself with a timestamp suffix (logged at error
// level) and a fresh store starts in its place; extra columns are no damage.
// A recovery journal beside it ("<path>.recovery", the writes a closing game
// could not store) is replayed into it and removed once they land. Fails only
// when no store can be had: the file cannot be created, opened or moved aside
// (permissions, a full disk, a folder in its place).
base::Result<std::unique_ptr<ISettingsStore>> OpenSqliteSettingsStore(
    const std::filesystem::path& path, const SqliteStoreDef& def = {});

}  // namespace core
