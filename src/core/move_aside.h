#pragma once
// Moving a database that cannot be read out of the way, so that a fresh one
// can start while the old file stays for a person to look at. The settings
// store and the telemetry outbox share it.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace core {

// Renames `path` and its journal files ("-wal", "-shm": they belong to it and
// would otherwise be replayed into the fresh database) to
// "<path>.unreadable-YYYYMMDD-HHMMSS" (UTC; "-2", "-3" ... when taken). A
// journal that cannot be moved is removed. Never throws; the error names
// `what` ("settings database") and the paths, escaped.
base::Result<std::filesystem::path> MoveAsideUnreadable(const std::filesystem::path& path,
                                                        std::string_view what);

}  // namespace core
