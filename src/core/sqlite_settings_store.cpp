#include "core/sqlite_settings_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "base/escape.h"
#include "base/log.h"
#include "core/move_aside.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// Bumped when the table changes shape; written into PRAGMA user_version.
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " value,"
    " PRIMARY KEY (key, type)) WITHOUT ROWID";

enum Stmt {
    kGet,
    kPut,
    kHasAny,
    kHasTyped,
    kDeleteKey,
    kDeleteTyped,
    kDeleteAll,
    kList,
    kStmtCount,
};

constexpr std::array<const char*, kStmtCount> kStatementSql = {
    "SELECT value FROM settings WHERE key = ?1 AND type = ?2",
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key, type) DO UPDATE SET value = excluded.value",
    "SELECT 1 FROM settings WHERE key = ?1 LIMIT 1",
    "SELECT 1 FROM settings WHERE key = ?1 AND type = ?2",
    "DELETE FROM settings WHERE key = ?1",
    "DELETE FROM settings WHERE key = ?1 AND type = ?2",
    "DELETE FROM settings",
    "SELECT key, type, value FROM settings ORDER BY key, type",
};

// The database could not be used because of what is in the file: moving it
// aside and starting afresh loses nothing that could be read.
struct Unreadable {
    std::string why;
};

bool IsContentError(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Resets a statement (and drops its bindings) when a call is done with it.
class StatementUse {
  public:
    explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
    ~StatementUse() {
        if (!s_)
            return;
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

void BindKey(sqlite3_stmt* s, const std::string& key) {
    // SQLITE_STATIC: the string outlives the statement's use (reset in ~StatementUse).
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

class SqliteSettingsStore final : public ISettingsStore {
  public:
    SqliteSettingsStore(sqlite3* db, std::array<sqlite3_stmt*, kStmtCount> statements,
                        fs::path path, SqliteStoreDef def)
        : db_(db), stmts_(statements), path_(std::move(path)), def_(std::move(def)) {}

    ~SqliteSettingsStore() override {
        if (!pending_.empty()) {
            // The last chance in this process: a longer wait is fine at close.
            sqlite3_busy_timeout(db_, 2000);
            const std::string why = Commit(pending_);
            if (why.empty()) {
                base::log::Info("settings: the {} writes kept in memory are stored in {}",
                                pending_.size(), base::EscapePath(path_));
            } else {
                base::log::Error("settings: {} writes kept in memory could not be stored in {}: {}",
                                 pending_.size(), base::EscapePath(path_), why);
            }
        }
        for (sqlite3_stmt* s : stmts_)
            sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }

    int32_t GetInt(const std::string& key, int32_t def) override {
        std::lock_guard lock(mutex_);
        if (const SettingsWrite* p = FindPending(key, ValueType::Int))
            return p->op == SettingsWrite::Op::Set ? p->intValue : def;
        StatementUse use = Lookup(key, ValueType::Int);
        if (!use.get())
            return def;
        const int64_t v = sqlite3_column_int64(use.get(), 0);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            base::log::Error("settings: {} in {} holds {}, which is no int32; using {}", key,
                             base::EscapePath(path_), v, def);
            return def;
        }
        return static_cast<int32_t>(v);
    }

    float GetFloat(const std::string& key, float def) override {
        std::lock_guard lock(mutex_);
        if (const SettingsWrite* p = FindPending(key, ValueType::Float))
            return p->op == SettingsWrite::Op::Set ? p->floatValue : def;
        StatementUse use = Lookup(key, ValueType::Float);
        if (!use.get())
            return def;
        // SQLite keeps a NaN as NULL.
        if (sqlite3_column_type(use.get(), 0) == SQLITE_NULL) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        const double v = sqlite3_column_double(use.get(), 0);
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
            base::log::Error("settings: {} in {} holds {}, beyond a float; using {}", key,
                             base::EscapePath(path_), v, def);
            return def;
        }
        return static_cast<float>(v);
    }

    std::string GetString(const std::string& key, const std::string& def) override {
        std::lock_guard lock(mutex_);
        if (const SettingsWrite* p = FindPending(key, ValueType::String))
            return p->op == SettingsWrite::Op::Set ? p->stringValue : def;
        StatementUse use = Lookup(key, ValueType::String);
        if (!use.get())
            return def;
        const auto* text = static_cast<const char*>(sqlite3_column_blob(use.get(), 0));
        const int size = sqlite3_column_bytes(use.get(), 0);
        return text ? std::string(text, static_cast<size_t>(size)) : std::string();
    }

    void SetInt(const std::string& key, int32_t value) override {
        SettingsBatch b;
        b.SetInt(key, value);
        Apply(b);
    }

    void SetFloat(const std::string& key, float value) override {
        SettingsBatch b;
        b.SetFloat(key, value);
        Apply(b);
    }

    void SetString(const std::string& key, const std::string& value) override {
        SettingsBatch b;
        b.SetString(key, value);
        Apply(b);
    }

    void Apply(const SettingsBatch& batch) override {
        if (batch.empty())
            return;
        std::lock_guard lock(mutex_);
        Write(batch.writes());
    }

    bool HasKey(const std::string& key) override {
        for (ValueType t : {ValueType::Int, ValueType::Float, ValueType::String}) {
            if (HasKey(key, t))
                return true;
        }
        return false;
    }

    bool HasKey(const std::string& key, ValueType type) override {
        std::lock_guard lock(mutex_);
        if (const SettingsWrite* p = FindPending(key, type))
            return p->op == SettingsWrite::Op::Set;
        StatementUse use(stmts_[kHasTyped]);
        BindKey(use.get(), key);
        sqlite3_bind_int(use.get(), 2, static_cast<int>(type));
        return StepRow(use.get(), key);
    }

    void DeleteKey(const std::string& key) override {
        SettingsBatch b;
        b.DeleteKey(key);
        Apply(b);
    }

    void DeleteKey(const std::string& key, ValueType type) override {
        SettingsBatch b;
        b.DeleteKey(key, type);
        Apply(b);
    }

    void DeleteAll() override {
        std::lock_guard lock(mutex_);
        Write({SettingsWrite{SettingsWrite::Op::DeleteAll, "", ValueType::Int, 0, 0, {}}});
    }

    std::vector<SettingsEntry> List() override {
        std::lock_guard lock(mutex_);
        std::map<std::pair<std::string, int>, std::string> rows;
        StatementUse use(stmts_[kList]);
        sqlite3_stmt* s = use.get();
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
            std::string key =
                k ? std::string(k, static_cast<size_t>(sqlite3_column_bytes(s, 0))) : std::string();
            const int type = sqlite3_column_int(s, 1);
            switch (type) {
                case static_cast<int>(ValueType::Int):
                    rows[{std::move(key), type}] = std::to_string(sqlite3_column_int64(s, 2));
                    break;
                case static_cast<int>(ValueType::Float): {
                    const float v = sqlite3_column_type(s, 2) == SQLITE_NULL
                                        ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(sqlite3_column_double(s, 2));
                    rows[{std::move(key), type}] = fmt::format("{}", v);
                    break;
                }
                case static_cast<int>(ValueType::String): {
                    const auto* t = static_cast<const char*>(sqlite3_column_blob(s, 2));
                    rows[{std::move(key), type}] =
                        t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, 2)))
                          : std::string();
                    break;
                }
                default:
                    break;  // a row no build of the game writes
            }
        }
        if (rc != SQLITE_DONE)
            LogFailure("list", "every key", rc);
        // Writes still in memory are the newest values.
        for (const SettingsWrite& w : pending_) {
            switch (w.op) {
                case SettingsWrite::Op::Set:
                    rows[{w.key, static_cast<int>(w.type)}] =
                        w.type == ValueType::Int     ? std::to_string(w.intValue)
                        : w.type == ValueType::Float ? fmt::format("{}", w.floatValue)
                                                     : w.stringValue;
                    break;
                case SettingsWrite::Op::DeleteTyped:
                    rows.erase({w.key, static_cast<int>(w.type)});
                    break;
                case SettingsWrite::Op::DeleteKey:
                    for (int t = 0; t < 3; ++t)
                        rows.erase({w.key, t});
                    break;
                case SettingsWrite::Op::DeleteAll:
                    rows.clear();
                    break;
            }
        }
        std::vector<SettingsEntry> out;
        out.reserve(rows.size());
        for (auto& [k, text] : rows)
            out.push_back({k.first, static_cast<ValueType>(k.second), std::move(text)});
        return out;
    }

    void Save() override {
        // Every commit is already synced; this only folds the journal back
        // into the main file so it does not grow between automatic checkpoints.
        std::lock_guard lock(mutex_);
        const int rc =
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            LogFailure("checkpoint", "every key", rc);
    }

    void RetryPending() override {
        std::lock_guard lock(mutex_);
        if (pending_.empty() || !RetryDue())
            return;
        Flush();
    }

    size_t PendingWrites() override {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

    std::optional<std::string> TakeWriteError() override {
        std::lock_guard lock(mutex_);
        return std::exchange(lastWriteError_, std::nullopt);
    }

  private:
    using Clock = std::chrono::steady_clock;

    // The newest pending write that decides (key, type), or null.
    const SettingsWrite* FindPending(const std::string& key, ValueType type) const {
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            if (it->op == SettingsWrite::Op::DeleteAll)
                return &*it;
            if (it->key != key)
                continue;
            if (it->op == SettingsWrite::Op::DeleteKey || it->type == type)
                return &*it;
        }
        return nullptr;
    }

    // Writes go to the database at once unless earlier ones are still
    // waiting; those land first, so the order holds.
    void Write(const std::vector<SettingsWrite>& writes) {
        if (!pending_.empty()) {
            Keep(writes);
            if (RetryDue())
                Flush();
            return;
        }
        const std::string why = Commit(writes);
        if (why.empty())
            return;
        lastWriteError_ = fmt::format("cannot write {} in {}: {}", Describe(writes),
                                      base::EscapePath(path_), why);
        if (!def_.keepFailedWrites) {
            base::log::Error("settings: {}", *lastWriteError_);
            return;
        }
        Keep(writes);
        lastAttempt_ = Clock::now();
        failingSince_ = lastAttempt_;
        base::log::Error(
            "settings: {}; keeping this and later writes in memory (read from there) and "
            "retrying every {} s",
            *lastWriteError_, def_.retrySeconds);
    }

    // Appends to the writes kept in memory. They land in one transaction, so
    // an older write of the same entry can go: only the final state counts.
    void Keep(const std::vector<SettingsWrite>& writes) {
        for (const SettingsWrite& w : writes) {
            if (w.op == SettingsWrite::Op::DeleteAll) {
                pending_.clear();
            } else {
                std::erase_if(pending_, [&](const SettingsWrite& old) {
                    if (old.op == SettingsWrite::Op::DeleteAll || old.key != w.key)
                        return false;
                    if (w.op == SettingsWrite::Op::DeleteKey)
                        return true;
                    return old.op != SettingsWrite::Op::DeleteKey && old.type == w.type;
                });
            }
            pending_.push_back(w);
        }
    }

    bool RetryDue() const {
        return std::chrono::duration<double>(Clock::now() - lastAttempt_).count() >=
               def_.retrySeconds;
    }

    void Flush() {
        lastAttempt_ = Clock::now();
        const std::string why = Commit(pending_);
        if (!why.empty())
            return;  // still failing: said once when it began
        const double seconds = std::chrono::duration<double>(Clock::now() - failingSince_).count();
        base::log::Info("settings: {} writes kept in memory for {:.1f} s are stored in {}",
                        pending_.size(), seconds, base::EscapePath(path_));
        pending_.clear();
    }

    // Runs the writes as one transaction; "" when they landed, else why not.
    std::string Commit(const std::vector<SettingsWrite>& writes) {
        if (def_.writeFault && def_.writeFault())
            return "database or disk is full (injected)";
        const bool single = writes.size() == 1;
        if (!single) {
            if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return sqlite3_errmsg(db_);
        }
        for (const SettingsWrite& w : writes) {
            if (!Step(w)) {
                std::string why = sqlite3_errmsg(db_);
                if (!single)
                    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                return why;
            }
        }
        if (!single && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string why = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return why;
        }
        return {};
    }

    bool Step(const SettingsWrite& w) {
        sqlite3_stmt* s = nullptr;
        switch (w.op) {
            case SettingsWrite::Op::Set:
                s = stmts_[kPut];
                break;
            case SettingsWrite::Op::DeleteTyped:
                s = stmts_[kDeleteTyped];
                break;
            case SettingsWrite::Op::DeleteKey:
                s = stmts_[kDeleteKey];
                break;
            case SettingsWrite::Op::DeleteAll:
                s = stmts_[kDeleteAll];
                break;
        }
        StatementUse use(s);
        if (w.op != SettingsWrite::Op::DeleteAll)
            BindKey(s, w.key);
        if (w.op == SettingsWrite::Op::Set || w.op == SettingsWrite::Op::DeleteTyped)
            sqlite3_bind_int(s, 2, static_cast<int>(w.type));
        if (w.op == SettingsWrite::Op::Set) {
            switch (w.type) {
                case ValueType::Int:
                    sqlite3_bind_int64(s, 3, w.intValue);
                    break;
                case ValueType::Float:
                    sqlite3_bind_double(s, 3, static_cast<double>(w.floatValue));
                    break;
                case ValueType::String:
                    sqlite3_bind_text(s, 3, w.stringValue.data(),
                                      static_cast<int>(w.stringValue.size()), SQLITE_STATIC);
                    break;
            }
        }
        return sqlite3_step(s) == SQLITE_DONE;
    }

    static std::string Describe(const std::vector<SettingsWrite>& writes) {
        std::string keys;
        for (const SettingsWrite& w : writes) {
            if (!keys.empty())
                keys += ", ";
            keys += w.op == SettingsWrite::Op::DeleteAll ? std::string("every key") : w.key;
        }
        return keys;
    }

    // Steps the lookup for (key, type); the returned use holds a row when the
    // entry exists, and a null statement otherwise.
    StatementUse Lookup(const std::string& key, ValueType type) {
        sqlite3_stmt* s = stmts_[kGet];
        BindKey(s, key);
        sqlite3_bind_int(s, 2, static_cast<int>(type));
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            return StatementUse(s);
        if (rc != SQLITE_DONE)
            LogFailure("read", key, rc);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return StatementUse(nullptr);
    }

    bool StepRow(sqlite3_stmt* s, const std::string& key) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            LogFailure("read", key, rc);
        return false;
    }

    void LogFailure(std::string_view what, std::string_view key, int rc) {
        base::log::Error("settings: cannot {} {} in {}: {} ({})", what, key,
                         base::EscapePath(path_), sqlite3_errmsg(db_), rc);
    }

    std::mutex mutex_;
    sqlite3* db_;
    std::array<sqlite3_stmt*, kStmtCount> stmts_;
    fs::path path_;
    SqliteStoreDef def_;
    std::optional<std::string> lastWriteError_;
    std::vector<SettingsWrite> pending_;  // writes not landed yet, oldest first
    Clock::time_point lastAttempt_{};
    Clock::time_point failingSince_{};
};

// Closes a connection that never became a store.
struct Connection {
    sqlite3* db = nullptr;
    std::array<sqlite3_stmt*, kStmtCount> stmts{};
    ~Connection() {
        for (sqlite3_stmt* s : stmts)
            sqlite3_finalize(s);
        if (db)
            sqlite3_close_v2(db);
    }
};

// Runs a one-row pragma or statement and returns its first column as text.
std::variant<std::string, Unreadable, base::Error> QueryText(sqlite3* db, const char* sql) {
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

// The settings table must be exactly ours: (key, type) primary key and a value.
std::optional<Unreadable> CheckSchema(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &s, nullptr) != SQLITE_OK) {
        return Unreadable{sqlite3_errmsg(db)};
    }
    struct Column {
        std::string name;
        int pk;
    };
    std::vector<Column> columns;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        columns.push_back({name ? name : "", sqlite3_column_int(s, 5)});
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE)
        return Unreadable{sqlite3_errmsg(db)};
    if (columns.empty())
        return std::nullopt;  // a new database: the table is created next
    const bool ours = columns.size() == 3 && columns[0].name == "key" && columns[0].pk == 1 &&
                      columns[1].name == "type" && columns[1].pk == 2 &&
                      columns[2].name == "value" && columns[2].pk == 0;
    if (!ours)
        return Unreadable{"its settings table has another shape"};
    return std::nullopt;
}

using OpenOutcome = std::variant<std::unique_ptr<ISettingsStore>, Unreadable, base::Error>;

OpenOutcome TryOpen(const fs::path& path, const SqliteStoreDef& def) {
    Connection c;
    const int flags =
        def.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
        if (IsContentError(rc))
            return Unreadable{message};
        return base::MakeError(message);
    }
    sqlite3_extended_result_codes(c.db, 1);
    // SQLite quietly falls back to reading when the file is write-protected;
    // every write would then fail, so say so now.
    if (!def.readOnly && sqlite3_db_readonly(c.db, "main") == 1) {
        return base::MakeError("the file is read-only");
    }
    sqlite3_busy_timeout(c.db, std::max(0, def.busyTimeoutMs));

    // The first statement reads the file header: a file that is not a
    // database fails here. Already in WAL mode, setting it takes no lock.
    auto mode = QueryText(c.db, def.readOnly ? "PRAGMA journal_mode" : "PRAGMA journal_mode=WAL");
    if (auto* u = std::get_if<Unreadable>(&mode))
        return std::move(*u);
    if (auto* e = std::get_if<base::Error>(&mode))
        return std::move(*e);
    if (!def.readOnly && std::get<std::string>(mode) != "wal") {
        base::log::Warning("settings: {} cannot use a write-ahead journal (journal mode {})",
                           base::EscapePath(path), std::get<std::string>(mode));
    }
    // FULL syncs the journal on every commit: durable across power loss, not
    // only across a crash of the process (which NORMAL already survives).
    auto sync = QueryText(c.db, "PRAGMA synchronous=FULL");
    if (auto* e = std::get_if<base::Error>(&sync))
        return std::move(*e);

    auto check = QueryText(c.db, "PRAGMA quick_check(1)");
    if (auto* u = std::get_if<Unreadable>(&check))
        return std::move(*u);
    if (auto* e = std::get_if<base::Error>(&check))
        return std::move(*e);
    if (std::string& report = std::get<std::string>(check); report != "ok") {
        std::replace(report.begin(), report.end(), '\n', ' ');  // one log line
        return Unreadable{"integrity check: " + report};
    }

    if (auto bad = CheckSchema(c.db))
        return std::move(*bad);
    auto tables = QueryText(c.db, "SELECT count(*) FROM sqlite_master WHERE name = 'settings'");
    if (auto* e = std::get_if<base::Error>(&tables))
        return std::move(*e);
    const bool hasTable = std::get_if<std::string>(&tables) && std::get<std::string>(tables) == "1";
    if (def.readOnly && !hasTable)
        return MakeMemorySettingsStore();  // nothing stored yet
    auto version = QueryText(c.db, "PRAGMA user_version");
    const bool current = std::get_if<std::string>(&version) &&
                         std::get<std::string>(version) == std::to_string(kSchemaVersion);
    // Only a new database is written to here, so opening never waits on a
    // lock another process holds.
    char* err = nullptr;
    rc = SQLITE_OK;
    if (!def.readOnly && !hasTable)
        rc = sqlite3_exec(c.db, kCreateTable, nullptr, nullptr, &err);
    if (rc == SQLITE_OK && !def.readOnly && !current) {
        rc = sqlite3_exec(c.db, fmt::format("PRAGMA user_version={}", kSchemaVersion).c_str(),
                          nullptr, nullptr, &err);
    }
    if (rc != SQLITE_OK) {
        std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        if (IsContentError(rc))
            return Unreadable{message};
        return base::MakeError(message);
    }

    for (int i = 0; i < kStmtCount; ++i) {
        rc = sqlite3_prepare_v3(c.db, kStatementSql[static_cast<size_t>(i)], -1,
                                SQLITE_PREPARE_PERSISTENT, &c.stmts[static_cast<size_t>(i)],
                                nullptr);
        if (rc != SQLITE_OK) {
            std::string message = sqlite3_errmsg(c.db);
            if (IsContentError(rc))
                return Unreadable{message};
            return base::MakeError(message);
        }
    }
    auto store = std::make_unique<SqliteSettingsStore>(c.db, c.stmts, path, def);
    c.db = nullptr;
    c.stmts = {};
    return std::unique_ptr<ISettingsStore>(std::move(store));
}

}  // namespace

base::Result<std::unique_ptr<ISettingsStore>> OpenSqliteSettingsStore(const fs::path& path,
                                                                      const SqliteStoreDef& def) {
    if (def.readOnly) {
        std::error_code ec;
        if (!fs::exists(path, ec) && !ec)
            return MakeMemorySettingsStore();  // nothing stored yet; nothing is created
    }
    OpenOutcome first = TryOpen(path, def);
    if (auto* store = std::get_if<std::unique_ptr<ISettingsStore>>(&first)) {
        return std::move(*store);
    }
    if (auto* e = std::get_if<base::Error>(&first)) {
        return base::MakeError(fmt::format("cannot open the settings database {}: {}",
                                           base::EscapePath(path), e->message));
    }
    const std::string why = std::get<Unreadable>(first).why;
    if (def.readOnly) {
        return base::MakeError(
            fmt::format("the settings database {} is damaged ({}); nothing was changed",
                        base::EscapePath(path), why));
    }
    auto moved = MoveAsideUnreadable(path, "settings database");
    if (!moved)
        return base::MakeError(moved.error());
    base::log::Error(
        "settings: the database {} cannot be read ({}); moved it to {} and started a fresh one",
        base::EscapePath(path), why, base::EscapePath(*moved));

    OpenOutcome second = TryOpen(path, def);
    if (auto* store = std::get_if<std::unique_ptr<ISettingsStore>>(&second)) {
        return std::move(*store);
    }
    const std::string message = std::holds_alternative<base::Error>(second)
                                    ? std::get<base::Error>(second).message
                                    : std::get<Unreadable>(second).why;
    return base::MakeError(
        fmt::format("cannot create the settings database {}: {}", base::EscapePath(path), message));
}

}  // namespace core
