#include "core/sqlite_settings_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "base/atomic_file.h"
#include "base/escape.h"
#include "base/log.h"
#include "base/resources.h"
#include "core/detail/settings_journal.h"
#include "core/detail/sqlite_reading.h"
#include "core/move_aside.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using detail::CheckSchema;
using detail::IsContentError;
using detail::QueryText;
using detail::SchemaCheck;
using detail::Shown;
using detail::StoredText;
using detail::Unreadable;
using detail::VersionOf;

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

std::string ValueText(const SettingsWrite& w) {
    return w.type == ValueType::Int     ? std::to_string(w.intValue)
           : w.type == ValueType::Float ? fmt::format("{}", w.floatValue)
                                        : w.stringValue;
}

class SqliteSettingsStore final : public ISettingsStore {
  public:
    SqliteSettingsStore(sqlite3* db, std::array<sqlite3_stmt*, kStmtCount> statements,
                        fs::path path, SqliteStoreDef def, bool frozen)
        : db_(db),
          stmts_(statements),
          path_(std::move(path)),
          journalPath_(detail::JournalPathFor(path_)),
          def_(std::move(def)),
          frozen_(frozen) {}

    ~SqliteSettingsStore() override {
        if (auto closed = Close(); !closed)
            base::log::Error("settings: {}", closed.error());
        for (sqlite3_stmt* s : stmts_)
            sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }

    // Takes the writes of a recovery journal found at open: they are the
    // newest values, so reads answer from them at once; a writable store
    // stores them now, or keeps retrying as with any kept write.
    void AdoptJournal(const std::vector<SettingsWrite>& writes) {
        std::lock_guard lock(mutex_);
        journalOnDisk_ = true;
        Keep(writes);
        if (frozen_)
            return;
        lastAttempt_ = Clock::now();
        failingSince_ = lastAttempt_;
        const size_t n = pending_.size();
        const std::string why = Commit(pending_);
        if (why.empty()) {
            pending_.clear();
            RemoveJournal();
            base::log::Info("settings: stored the {} writes of the recovery journal in {}", n,
                            base::EscapePath(path_));
            return;
        }
        base::log::Error(
            "settings: the {} writes of the recovery journal {} cannot be stored in {} yet ({}); "
            "kept in memory and retried",
            n, base::EscapePath(journalPath_), base::EscapePath(path_), why);
    }

    base::Result<void> Close() override {
        std::lock_guard lock(mutex_);
        if (closed_)
            return {};
        closed_ = true;
        // A store that may not write keeps its journal as it found it.
        if (pending_.empty() || frozen_)
            return {};
        // The last chance in this process: a longer wait is fine at close.
        sqlite3_busy_timeout(db_, std::max(0, def_.closeTimeoutMs));
        const size_t n = pending_.size();
        const std::string why = Commit(pending_);
        if (why.empty()) {
            base::log::Info("settings: the {} writes kept in memory are stored in {}", n,
                            base::EscapePath(path_));
            pending_.clear();
            RemoveJournal();
            return {};
        }
        // Every kept write, older journal writes included: the new journal
        // replaces the old one whole.
        base::Result<void> kept =
            def_.journalFault && def_.journalFault()
                ? base::Result<void>(base::MakeError(
                      fmt::format("cannot write {}: No space left on device (injected)",
                                  base::EscapePath(journalPath_))))
                : base::WriteFileAtomic(journalPath_, detail::EncodeJournal(pending_), 0600);
        if (kept) {
            journalOnDisk_ = true;
            base::log::Warning(
                "settings: {} writes could not be stored in {} ({}); kept in the recovery "
                "journal {}, stored at the next start",
                n, base::EscapePath(path_), why, base::EscapePath(journalPath_));
            return {};
        }
        return base::MakeError(fmt::format(
            "{} writes ({}) could not be stored in {} ({}) nor kept in a recovery journal ({}); "
            "they are lost",
            n, Describe(pending_), base::EscapePath(path_), why, kept.error()));
    }

    std::optional<std::string> GetStoredText(const std::string& key, ValueType type) override {
        std::lock_guard lock(mutex_);
        if (const SettingsWrite* p = FindPending(key, type)) {
            if (p->op != SettingsWrite::Op::Set)
                return std::nullopt;
            return ValueText(*p);
        }
        StatementUse use = Lookup(key, type);
        if (!use.get())
            return std::nullopt;
        return StoredText(use.get(), 0);
    }

    int32_t GetInt(const std::string& key, int32_t def) override {
        std::lock_guard lock(mutex_);
        if (const SettingsWrite* p = FindPending(key, ValueType::Int))
            return p->op == SettingsWrite::Op::Set ? p->intValue : def;
        StatementUse use = Lookup(key, ValueType::Int);
        if (!use.get())
            return def;
        const int64_t v = sqlite3_column_int64(use.get(), 0);
        // Text such as 'abc' would read as 0: only an integer is an int.
        if (sqlite3_column_type(use.get(), 0) != SQLITE_INTEGER ||
            v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            base::log::Error("settings: \"{}\" in {} holds {}, which is no int32; using {}",
                             base::Escape(key), base::EscapePath(path_), Shown(use.get(), 0), def);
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
        const int kind = sqlite3_column_type(use.get(), 0);
        if (kind == SQLITE_NULL) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        const double v = sqlite3_column_double(use.get(), 0);
        if ((kind != SQLITE_FLOAT && kind != SQLITE_INTEGER) ||
            (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())) {
            base::log::Error("settings: \"{}\" in {} holds {}, which is no float; using {}",
                             base::Escape(key), base::EscapePath(path_), Shown(use.get(), 0), def);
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
        return StoredText(use.get(), 0);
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
            // As text, so a UTF-16 database's keys read as UTF-8.
            std::string key = StoredText(s, 0);
            const int type = sqlite3_column_int(s, 1);
            const int kind = sqlite3_column_type(s, 2);
            switch (type) {
                case static_cast<int>(ValueType::Int):
                    // What is there, also when no int read would take it.
                    rows[{std::move(key), type}] = StoredText(s, 2);
                    break;
                case static_cast<int>(ValueType::Float): {
                    if (kind != SQLITE_NULL && kind != SQLITE_FLOAT && kind != SQLITE_INTEGER) {
                        rows[{std::move(key), type}] = StoredText(s, 2);
                        break;
                    }
                    const float v = kind == SQLITE_NULL
                                        ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(sqlite3_column_double(s, 2));
                    rows[{std::move(key), type}] = fmt::format("{}", v);
                    break;
                }
                case static_cast<int>(ValueType::String):
                    rows[{std::move(key), type}] = StoredText(s, 2);
                    break;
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
                    rows[{w.key, static_cast<int>(w.type)}] = ValueText(w);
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
        if (pending_.empty() || frozen_ || closed_ || !RetryDue())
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
        if (frozen_) {
            // Said once at open: this database is not written.
            Keep(writes);
            return;
        }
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
        RemoveJournal();
    }

    // Once its writes are in the database the journal must go, or the next
    // start would put its older values back.
    void RemoveJournal() {
        if (!journalOnDisk_)
            return;
        std::error_code ec;
        fs::remove(journalPath_, ec);
        if (ec) {
            base::log::Error("settings: cannot remove the recovery journal {}: {}",
                             base::EscapePath(journalPath_), ec.message());
            return;
        }
        journalOnDisk_ = false;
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
        // A bounded line however many writes wait.
        constexpr size_t kNamed = 12;
        std::string keys;
        for (size_t i = 0; i < writes.size() && i < kNamed; ++i) {
            const SettingsWrite& w = writes[i];
            if (!keys.empty())
                keys += ", ";
            keys += w.op == SettingsWrite::Op::DeleteAll ? std::string("every key")
                                                         : base::Escape(w.key);
        }
        if (writes.size() > kNamed)
            keys += fmt::format(" and {} more", writes.size() - kNamed);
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
    fs::path journalPath_;
    SqliteStoreDef def_;
    // Writes stay in memory and never reach the file (a read-only open, a
    // table this version cannot fill); nothing goes to a journal either.
    bool frozen_ = false;
    bool journalOnDisk_ = false;
    bool closed_ = false;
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

using OpenOutcome = std::variant<std::unique_ptr<ISettingsStore>, Unreadable, base::Error>;

// The writes of the recovery journal beside `path`; none when there is none.
// A journal that does not read is moved aside (a reading tool reports it).
base::Result<std::vector<SettingsWrite>> LoadJournal(const fs::path& path, bool readOnly) {
    const fs::path journal = detail::JournalPathFor(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(journal, ec)))
        return std::vector<SettingsWrite>{};
    auto text = base::resources::ReadFile(journal);
    base::Result<std::vector<SettingsWrite>> writes =
        text ? detail::DecodeJournal(*text)
             : base::Result<std::vector<SettingsWrite>>(base::MakeError(text.error()));
    if (writes)
        return writes;
    if (readOnly) {
        return base::MakeError(
            fmt::format("the recovery journal {} of the settings is damaged ({}); nothing was "
                        "changed",
                        base::EscapePath(journal), writes.error()));
    }
    auto moved = MoveAsideUnreadable(journal, "settings recovery journal");
    if (!moved)
        return base::MakeError(moved.error());
    base::log::Error("settings: the recovery journal {} cannot be read ({}); moved it to {}",
                     base::EscapePath(journal), writes.error(), base::EscapePath(*moved));
    return std::vector<SettingsWrite>{};
}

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
    // database fails here. The version comes before anything that may write.
    auto version = QueryText(c.db, "PRAGMA user_version");
    if (auto* u = std::get_if<Unreadable>(&version))
        return std::move(*u);
    if (auto* e = std::get_if<base::Error>(&version))
        return std::move(*e);
    const long long fileVersion = VersionOf(version);
    if (fileVersion > kSchemaVersion) {
        const std::string newer =
            fmt::format("it was made by a newer version of the game (format {}; this one knows {})",
                        fileVersion, kSchemaVersion);
        if (def.readOnly) {
            // Reading harms nothing; the table is read if its columns are there.
            if (auto bad = CheckSchema(c.db).unreadable)
                return base::MakeError(newer + " and its table is not one this version reads");
        } else if (def.playDefaultsIfNewer) {
            base::log::Error(
                "settings: the database {} is not written: {}; it is left as it is, and this "
                "run plays from the defaults and stores nothing",
                base::EscapePath(path), newer);
            return MakeMemorySettingsStore();
        } else {
            return base::MakeError(newer + "; nothing was changed");
        }
    }
    // Already in WAL mode, setting it takes no lock.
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

    SchemaCheck schema = CheckSchema(c.db);
    if (schema.unreadable)
        return std::move(*schema.unreadable);
    auto tables = QueryText(c.db, "SELECT count(*) FROM sqlite_master WHERE name = 'settings'");
    if (auto* e = std::get_if<base::Error>(&tables))
        return std::move(*e);
    const bool hasTable = std::get_if<std::string>(&tables) && std::get<std::string>(tables) == "1";
    if (def.readOnly && !hasTable)
        return MakeMemorySettingsStore();  // nothing stored yet
    bool frozen = def.readOnly;
    if (!def.readOnly && !schema.cannotFill.empty()) {
        if (!def.playDefaultsIfNewer) {
            return base::MakeError(fmt::format(
                "its settings table has a column \"{}\" this version cannot fill; nothing was "
                "changed",
                base::Escape(schema.cannotFill)));
        }
        base::log::Error(
            "settings: the settings table of {} has a column \"{}\" this version cannot fill: "
            "reading it, and storing nothing this run",
            base::EscapePath(path), base::Escape(schema.cannotFill));
        frozen = true;
    }
    // A newer file is never marked down to this version.
    const bool current = fileVersion >= kSchemaVersion;
    // Only a new database is written to here, so opening never waits on a
    // lock another process holds.
    char* err = nullptr;
    rc = SQLITE_OK;
    if (!def.readOnly && !hasTable)
        rc = sqlite3_exec(c.db, kCreateTable, nullptr, nullptr, &err);
    if (rc == SQLITE_OK && !frozen && !current) {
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
    auto store = std::make_unique<SqliteSettingsStore>(c.db, c.stmts, path, def, frozen);
    c.db = nullptr;
    c.stmts = {};
    if (auto journal = LoadJournal(path, def.readOnly); !journal) {
        return base::MakeError(journal.error());
    } else if (!journal->empty()) {
        store->AdoptJournal(*journal);
    }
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
