#pragma once
// The recovery journal of the SQLite settings store: writes that could not
// reach the database before the game closed (another process holding its
// lock, a full disk), kept in a small file beside it and replayed into it at
// the next open. Text, one write a line, keys and strings in hex so any bytes
// survive; a count at the end tells a whole file from a cut one.
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/settings_store.h"

namespace core::detail {

// "<database>.recovery"
std::filesystem::path JournalPathFor(const std::filesystem::path& database);

std::string EncodeJournal(const std::vector<SettingsWrite>& writes);
// The writes, in order; an error names what is wrong (not a journal, cut short).
base::Result<std::vector<SettingsWrite>> DecodeJournal(const std::string& text);

}  // namespace core::detail
