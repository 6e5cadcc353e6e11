#include "core/detail/sqlite_reading.h"

#include <fmt/format.h>

#include <cstdlib>
#include <vector>

#include "base/escape.h"

namespace core::detail {

bool IsContentError(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A column's value as text, whatever is stored: an integer's digits, a
// real's shortest form, text converted to UTF-8 (a UTF-16 database's too),
// a blob's bytes.
std::string StoredText(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(s, col));
        case SQLITE_FLOAT:
            return fmt::format("{}", sqlite3_column_double(s, col));
        case SQLITE_BLOB: {
            const auto* b = static_cast<const char*>(sqlite3_column_blob(s, col));
            return b ? std::string(b, static_cast<size_t>(sqlite3_column_bytes(s, col)))
                     : std::string();
        }
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
            return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, col)))
                     : std::string();
        }
        default:
            return {};
    }
}

// How a stored value that a typed read refuses is named in a message.
std::string Shown(sqlite3_stmt* s, int col) {
    const int t = sqlite3_column_type(s, col);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return StoredText(s, col);
    if (t == SQLITE_NULL)
        return "NULL";
    return fmt::format("'{}' ({})", base::Escape(StoredText(s, col)),
                       t == SQLITE_TEXT ? "text" : "bytes");
}

// Runs a one-row pragma or statement and returns its first column as text.
QueryOutcome QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::string text;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (t)
                text = t;
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    if (rc == SQLITE_OK)
        return text;
    if (IsContentError(rc))
        return Unreadable{message};
    return base::MakeError(fmt::format("{} (\"{}\")", message, sql));
}

SchemaCheck CheckSchema(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &s, nullptr) != SQLITE_OK) {
        return {Unreadable{sqlite3_errmsg(db)}, {}};
    }
    bool key = false, type = false, value = false, extraKey = false;
    std::string cannotFill;
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const std::string name = n ? n : "";
        const int pk = sqlite3_column_int(s, 5);
        if (name == "key" && pk == 1) {
            key = true;
        } else if (name == "type" && pk == 2) {
            type = true;
        } else if (name == "value" && pk == 0) {
            value = true;
        } else if (pk != 0) {
            extraKey = true;  // (key, type) no longer names one entry
        } else if (sqlite3_column_int(s, 3) != 0 && sqlite3_column_type(s, 4) == SQLITE_NULL &&
                   cannotFill.empty()) {
            cannotFill = name;
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
        return {Unreadable{sqlite3_errmsg(db)}, {}};
    if (rows == 0)
        return {};  // a new database: the table is created next
    if (!key || !type || !value || extraKey)
        return {Unreadable{"its settings table lacks the columns key, type and value as the "
                           "store keeps them"},
                {}};
    return {std::nullopt, cannotFill};
}

// PRAGMA user_version as a number (0 when it does not read).
long long VersionOf(const QueryOutcome& v) {
    const std::string* text = std::get_if<std::string>(&v);
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

}  // namespace core::detail
