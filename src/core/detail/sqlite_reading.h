#pragma once
// Reading a SQLite settings database as it is on disk: the checks made when it
// opens (its header, shape and version) and stored values as text, whatever
// their storage class. Private to the SQLite store.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <variant>

#include "base/result.h"

namespace core::detail {

// The database could not be used because of what is in the file: moving it
// aside and starting afresh loses nothing that could be read.
struct Unreadable {
    std::string why;
};

bool IsContentError(int rc);

// A column's value as text, whatever is stored: an integer's digits, a
// real's shortest form, text converted to UTF-8 (a UTF-16 database's too),
// a blob's bytes.
std::string StoredText(sqlite3_stmt* s, int col);
// How a stored value that a typed read refuses is named in a message.
std::string Shown(sqlite3_stmt* s, int col);

using QueryOutcome = std::variant<std::string, Unreadable, base::Error>;
// Runs a one-row pragma or statement and returns its first column as text.
QueryOutcome QueryText(sqlite3* db, const char* sql);
// PRAGMA user_version as a number (0 when it does not read).
long long VersionOf(const QueryOutcome& v);

// What the settings table allows. The store reads and writes only its own
// three columns, so others may be there; only when one of ours is missing (or
// the key is not ours) is the table unreadable.
struct SchemaCheck {
    std::optional<Unreadable> unreadable;
    // An extra column that is NOT NULL without a default: our rows cannot be
    // inserted, though the table reads. Names it; empty when writable.
    std::string cannotFill;
};
SchemaCheck CheckSchema(sqlite3* db);

}  // namespace core::detail
