/*
 * Stores telemetry calls as rows of a SQLite file and hands them back for upload and listing.
 * Append adds rows, Pending reads those still to be sent and Mark records their outcome; once
 * Append or Mark has committed, EnforceLimits trims the table. The public calls on an opened
 * outbox take mutex_ before they use the connection, and the private helpers rely on that, because
 * the mutex is not recursive. The newest user values, the drop count and the installation id live
 * in outbox_meta, out of reach of the trimming.
 */
#include "platform/outbox.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "base/escape.h"
#include "base/log.h"
#include "core/move_aside.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Runs at every writable open, so each statement tolerates what already exists. An older table is
// left as it is, which is why HasOurShape checks the columns afterwards. AUTOINCREMENT keeps ids
// of deleted rows from being used again, so an `afterId` held by a caller stays meaningful after
// pruning. The index serves the queries that pick one status in id order.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS outbox ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL,"
    " time_micros INTEGER NOT NULL,"
    " kind INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " params TEXT NOT NULL,"
    " status INTEGER NOT NULL,"
    " reason TEXT NOT NULL DEFAULT '',"
    " attempts INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS outbox_status ON outbox (status, id);"
    "CREATE TABLE IF NOT EXISTS outbox_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"
    " WITHOUT ROWID;";

// A prepared statement that finalises itself.
class Stmt {
  public:
    // A failed prepare is logged and leaves the statement null, so callers test the object before
    // they trust its results. The connection must outlive the statement.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
            base::log::Error("telemetry outbox: cannot prepare a statement: {}",
                             sqlite3_errmsg(db));
            s_ = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    // Parameters count from 1, while the columns read by Int and Text count from 0.
    void Bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
    void Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
        // dump() may be passed.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(s_); }
    // A statement that has been stepped must be reset before it can take new values; the loops
    // over rows and ids rely on this to reuse one prepared statement.
    void Reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
    std::string Text(int col) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        // The length comes from SQLite, not from a terminator, so text with a zero byte inside
        // stays whole. NULL becomes an empty string.
        return t == nullptr ? std::string() : std::string(t, sqlite3_column_bytes(s_, col));
    }

  private:
    sqlite3_stmt* s_ = nullptr;
};

// Reads by position, so the numbers here must follow the order of kColumns. Kind and status are
// cast unchecked: a stored status of 9 survives the read and StatusName calls it "unknown".
OutboxRow ReadRow(const Stmt& s) {
    OutboxRow r;
    r.id = s.Int(0);
    r.uid = s.Text(1);
    r.timeMicros = s.Int(2);
    r.kind = static_cast<OutboxKind>(s.Int(3));
    r.name = s.Text(4);
    // With exceptions off, bad JSON yields a discarded value, which becomes an empty object below;
    // one damaged row then does not stop the whole listing.
    r.params = base::Json::parse(s.Text(5), nullptr, false);
    if (r.params.is_discarded())
        r.params = base::Json::object();
    r.status = static_cast<RowStatus>(s.Int(6));
    r.reason = s.Text(7);
    r.attempts = static_cast<int>(s.Int(8));
    return r;
}

// Every row of a prepared query; a failed step is an error, not the end.
base::Result<std::vector<OutboxRow>> ReadAll(Stmt& s, sqlite3* db, const char* what) {
    std::vector<OutboxRow> out;
    for (;;) {
        const int rc = s.Step();
        if (rc == SQLITE_DONE)
            return out;
        // Rows gathered so far are given up, so a caller cannot take a partial list for a complete
        // one.
        if (rc != SQLITE_ROW)
            return base::MakeError(
                fmt::format("telemetry outbox: cannot read {}: {}", what, sqlite3_errmsg(db)));
        out.push_back(ReadRow(s));
    }
}

// Shared by Pending and List; a new column belongs at the end, with a matching read in ReadRow.
constexpr const char* kColumns =
    "id, uid, time_micros, kind, name, params, status, reason, attempts";

// Both tables have every column the outbox reads and writes.
bool HasOurShape(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    for (const char* sql :
         {"SELECT id, uid, time_micros, kind, name, params, status, reason, attempts FROM outbox "
          "LIMIT 0",
          "SELECT key, value FROM outbox_meta LIMIT 0"}) {
        // Preparing is enough, as SQLite resolves table and column names then; the query is never
        // stepped. After a failed prepare the pointer is null, which sqlite3_finalize accepts.
        const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_finalize(s);
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

}  // namespace

const char* KindName(OutboxKind kind) {
    switch (kind) {
        case OutboxKind::Event:
            return "event";
        case OutboxKind::UserProperty:
            return "user_property";
        case OutboxKind::UserId:
            return "user_id";
        case OutboxKind::AdjustEvent:
            return "adjust_event";
        case OutboxKind::AdjustAdRevenue:
            return "adjust_ad_revenue";
    }
    return "unknown";
}

const char* StatusName(RowStatus status) {
    switch (status) {
        case RowStatus::Pending:
            return "pending";
        case RowStatus::Sent:
            return "sent";
        case RowStatus::Invalid:
            return "invalid";
        case RowStatus::Rejected:
            return "rejected";
    }
    return "unknown";
}

base::Json RowToJson(const OutboxRow& row) {
    base::Json j;
    j["id"] = row.id;
    j["uid"] = row.uid;
    j["time_micros"] = row.timeMicros;
    j["kind"] = KindName(row.kind);
    j["name"] = row.name;
    j["params"] = row.params;
    j["status"] = StatusName(row.status);
    // The key is left out when there is no reason, so readers of the JSON must treat it as
    // optional.
    if (!row.reason.empty())
        j["reason"] = row.reason;
    j["attempts"] = row.attempts;
    return j;
}

std::string RandomHexId() {
    // Each thread seeds its own generator once, on its first call, so no lock is needed between
    // threads.
    thread_local std::mt19937_64 rng{[] {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }()};
    // Each 64-bit number is padded to 16 digits, so 0x1f gives fourteen zeros and then 1f. The two
    // together always make the 32 characters InstallationId checks for.
    return fmt::format("{:016x}{:016x}", rng(), rng());
}

// Wall-clock time, which can jump back when the clock is set; the queries therefore order rows by
// id and not by time.
int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

base::Result<std::unique_ptr<Outbox>> Outbox::Open(const fs::path& path, OutboxLimits limits) {
    std::unique_ptr<Outbox> box(new Outbox());
    box->path_ = path;
    box->limits_ = limits;
    // The first round may move a bad file aside, and the second then tries once with a fresh one.
    // A content fault in the second round is returned as an error, so files are not moved aside
    // endlessly.
    for (int round = 0; round < 2; ++round) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.string().c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close(db);
            return base::MakeError(
                fmt::format("cannot open the telemetry outbox {}: {}", path.string(), msg));
        }
        // Another process may hold the file, so a locked database is retried for up to 5000 ms
        // before a call fails.
        sqlite3_busy_timeout(db, 5000);
        // Set this early because Exec works on db_, and so that the destructor closes the
        // connection if a later step leaves.
        box->db_ = db;
        // Content faults (not a database, corrupt) move the file aside once.
        auto ok = box->Exec("PRAGMA journal_mode=WAL");
        bool contentFault = false;
        // Under WAL this setting syncs the log at each commit, so a committed row also survives a
        // power loss.
        if (ok)
            ok = box->Exec("PRAGMA synchronous=FULL");
        if (ok) {
            // The check stops at the first problem and answers with the single row "ok" when it
            // finds none. The inner block finalises the statement before the connection is closed
            // below, since sqlite3_close refuses while one is open.
            Stmt check(db, "PRAGMA quick_check(1)");
            if (!check || check.Step() != SQLITE_ROW || check.Text(0) != "ok")
                contentFault = true;
        } else {
            const int err = sqlite3_errcode(db);
            contentFault = err == SQLITE_NOTADB || err == SQLITE_CORRUPT;
        }
        if (!contentFault && ok) {
            ok = box->Exec(kSchema);
            // A plain SQL error here is a table of another shape in the way
            // (an index on a column it lacks): the file's content, not the disk.
            if (!ok)
                contentFault = (sqlite3_errcode(db) & 0xff) == SQLITE_ERROR;
        }
        if (!contentFault && ok && !HasOurShape(db))
            contentFault = true;
        if (!contentFault && ok)
            return box;
        const std::string why = ok ? std::string("it is not a readable outbox") : ok.error();
        sqlite3_close(db);
        // Cleared so that the destructor does not close the same connection again when an error is
        // returned.
        box->db_ = nullptr;
        if (!contentFault || round == 1)
            return base::MakeError(
                fmt::format("cannot use the telemetry outbox {}: {}", path.string(), why));
        // The connection is closed by now, so the file is not renamed under an open handle. If the
        // move fails, opening ends here and no second round runs.
        auto moved = core::MoveAsideUnreadable(path, "telemetry outbox");
        if (!moved)
            return base::MakeError(moved.error());
        base::log::Error(
            "telemetry outbox: {} could not be read ({}); moved to {}, starting "
            "a fresh one",
            path.string(), why, moved->string());
    }
    return base::MakeError("cannot open the telemetry outbox " + path.string());
}

base::Result<std::unique_ptr<Outbox>> Outbox::OpenReadOnly(const fs::path& path) {
    std::unique_ptr<Outbox> box(new Outbox());
    box->path_ = path;
    std::error_code ec;
    // Only a clear "not there" counts as missing. When the lookup itself fails, the path goes on
    // to SQLite, which reports the error.
    const bool missing = !fs::exists(path, ec) && !ec;
    // Nothing stored yet: an empty outbox in memory, and no file made.
    const std::string name = missing ? std::string(":memory:") : path.string();
    const int flags = missing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY : SQLITE_OPEN_READONLY;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return base::MakeError(
            fmt::format("cannot open the telemetry outbox {}: {}", base::EscapePath(path), msg));
    }
    sqlite3_busy_timeout(db, 5000);
    box->db_ = db;
    // The memory database starts without tables, so the schema is created there and the reading
    // calls work as on a real, empty outbox.
    if (missing) {
        if (auto ok = box->Exec(kSchema); !ok)
            return base::MakeError("telemetry outbox: " + ok.error());
        return box;
    }
    std::string why;
    // Declared after box, so on every return the statement is finalised before the outbox can
    // close its connection.
    Stmt check(db, "PRAGMA quick_check(1)");
    if (!check) {
        why = sqlite3_errmsg(db);
    } else if (check.Step() != SQLITE_ROW || check.Text(0) != "ok") {
        why = check.Text(0).empty() ? std::string(sqlite3_errmsg(db)) : check.Text(0);
    } else if (!HasOurShape(db)) {
        why = "it is not a readable outbox";
    }
    if (why.empty())
        return box;
    const int rc = sqlite3_errcode(db) & 0xff;
    if (rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_IOERR || rc == SQLITE_BUSY)
        return base::MakeError(
            fmt::format("cannot read the telemetry outbox {}: {}", base::EscapePath(path), why));
    return base::MakeError(
        fmt::format("the telemetry outbox {} is damaged ({}); nothing was changed",
                    base::EscapePath(path), base::Escape(why)));
}

Outbox::~Outbox() {
    if (db_ != nullptr)
        sqlite3_close(db_);
}

base::Result<void> Outbox::Exec(const char* sql) {
    // SQLite allocates this message, so it is copied into a string and then released with
    // sqlite3_free.
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        return base::MakeError(msg);
    }
    return {};
}

base::Result<void> Outbox::Append(std::vector<OutboxRow>& rows) {
    std::lock_guard lock(mutex_);
    if (rows.empty())
        return {};
    // IMMEDIATE takes the write lock at once, so a conflict with another process shows here,
    // before any row has been inserted.
    if (auto ok = Exec("BEGIN IMMEDIATE"); !ok)
        return base::MakeError("telemetry outbox: " + ok.error());
    Stmt ins(db_,
             "INSERT INTO outbox (uid, time_micros, kind, name, params, status, reason)"
             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    bool failed = !ins;
    for (OutboxRow& r : rows) {
        if (failed)
            break;
        ins.Bind(1, r.uid);
        ins.Bind(2, r.timeMicros);
        ins.Bind(3, static_cast<int64_t>(r.kind));
        ins.Bind(4, r.name);
        // Invalid UTF-8 is replaced instead of raising an exception, which would leave this method
        // with the transaction still open.
        ins.Bind(5, r.params.dump(-1, ' ', false, base::Json::error_handler_t::replace));
        ins.Bind(6, static_cast<int64_t>(r.status));
        ins.Bind(7, r.reason);
        if (ins.Step() != SQLITE_DONE)
            failed = true;
        else
            r.id = sqlite3_last_insert_rowid(db_);
        ins.Reset();
        // Only rows still to be sent update the remembered user state; a value already judged
        // invalid does not replace the last good one. The write is part of the same transaction,
        // so a rollback undoes it with the rows.
        if (!failed && r.status == RowStatus::Pending &&
            (r.kind == OutboxKind::UserProperty || r.kind == OutboxKind::UserId)) {
            const base::Json& v = r.params["value"];
            // A property named "level" is stored under "up:level", the prefix UserState looks for.
            // Strings are kept bare and other values as JSON text, so the number 5 becomes "5".
            MetaSet(r.kind == OutboxKind::UserId ? "user_id" : "up:" + r.name,
                    v.is_string() ? v.get<std::string>() : v.dump());
        }
    }
    if (failed) {
        // Taken before the rollback, which would overwrite the connection's last error.
        const std::string msg = sqlite3_errmsg(db_);
        (void)Exec("ROLLBACK");
        return base::MakeError("telemetry outbox: cannot append: " + msg);
    }
    // A failed commit can leave the transaction open, and the next BEGIN would then fail; hence
    // the rollback.
    if (auto ok = Exec("COMMIT"); !ok) {
        (void)Exec("ROLLBACK");
        return base::MakeError("telemetry outbox: cannot commit: " + ok.error());
    }
    // Runs after the commit, so trouble while trimming does not turn stored rows into a reported
    // failure.
    EnforceLimits();
    return {};
}

// Expects mutex_ to be held and no transaction to be open. It returns nothing, and what could not
// be trimmed is tried again after the next Append or Mark.
void Outbox::EnforceLimits() {
    Stmt count(db_, "SELECT COUNT(*) FROM outbox WHERE status = 0");
    if (!count || count.Step() != SQLITE_ROW)
        return;
    const int64_t pending = count.Int(0);
    if (pending > limits_.maxUnsentRows) {
        // With 10003 pending rows and a cap of 10000, drop is 3 and the three lowest ids go.
        const int64_t drop = pending - limits_.maxUnsentRows;
        Stmt del(db_,
                 "DELETE FROM outbox WHERE id IN (SELECT id FROM outbox WHERE status = 0"
                 " ORDER BY id LIMIT ?1)");
        del.Bind(1, drop);
        if (del && del.Step() == SQLITE_DONE) {
            // A missing count reads as an empty string, which strtoll turns into 0, so the first
            // drop starts the total.
            const int64_t total = std::strtoll(MetaGet("dropped").c_str(), nullptr, 10) + drop;
            MetaSet("dropped", std::to_string(total));
            base::log::Warning(
                "telemetry outbox: {} unsent rows dropped past the cap of {} "
                "({} dropped in all)",
                drop, limits_.maxUnsentRows, total);
        }
    }
    // OFFSET skips the newest keepDoneRows finished rows and lands on the next older one; that row
    // and all finished ones before it go. With 2000 kept and 2005 present, the five oldest are
    // deleted. With 2000 or fewer the inner query gives NULL, the comparison matches nothing and
    // no row is lost.
    Stmt prune(db_,
               "DELETE FROM outbox WHERE status <> 0 AND id <= (SELECT id FROM outbox WHERE"
               " status <> 0 ORDER BY id DESC LIMIT 1 OFFSET ?1)");
    prune.Bind(1, limits_.keepDoneRows);
    if (prune)
        prune.Step();
}

base::Result<std::vector<OutboxRow>> Outbox::Pending(const std::vector<OutboxKind>& kinds,
                                                     int64_t limit, int64_t afterId) {
    std::lock_guard lock(mutex_);
    std::string in;
    // Event and UserId together give "0,2". With no kinds the list stays empty and the method
    // returns before building a query.
    for (OutboxKind k : kinds)
        in += (in.empty() ? "" : ",") + std::to_string(static_cast<int>(k));
    std::vector<OutboxRow> out;
    if (in.empty())
        return out;
    // The kinds are our own enumerators, never outside text.
    const std::string sql = fmt::format(
        "SELECT {} FROM outbox WHERE status = 0 AND kind IN ({}) AND id > ?2 ORDER BY id LIMIT ?1",
        kColumns, in);
    Stmt s(db_, sql.c_str());
    if (!s)
        return base::MakeError("telemetry outbox: cannot read pending rows: " + LastError());
    // The parameters are numbered, so 1 is the limit although ?2 stands earlier in the text.
    s.Bind(1, limit);
    s.Bind(2, afterId);
    return ReadAll(s, db_, "pending rows");
}

// All ids change together or none do. An id that no longer exists updates no row and is not an
// error.
base::Result<void> Outbox::Mark(const std::vector<int64_t>& ids, RowStatus status,
                                const std::string& reason) {
    std::lock_guard lock(mutex_);
    if (auto ok = Exec("BEGIN IMMEDIATE"); !ok)
        return base::MakeError("telemetry outbox: " + ok.error());
    Stmt s(db_, "UPDATE outbox SET status = ?2, reason = ?3 WHERE id = ?1");
    bool failed = !s;
    for (int64_t id : ids) {
        if (failed)
            break;
        s.Bind(1, id);
        s.Bind(2, static_cast<int64_t>(status));
        s.Bind(3, reason);
        failed = s.Step() != SQLITE_DONE;
        s.Reset();
    }
    // The commit is tried only when every update went through.
    if (failed || !Exec("COMMIT")) {
        const std::string msg = sqlite3_errmsg(db_);
        (void)Exec("ROLLBACK");
        return base::MakeError("telemetry outbox: cannot mark rows: " + msg);
    }
    EnforceLimits();
    return {};
}

// Leaves the status alone, so the rows stay pending and will be read again. The caller is not told
// of a failure.
void Outbox::AddAttempt(const std::vector<int64_t>& ids) {
    std::lock_guard lock(mutex_);
    if (!Exec("BEGIN IMMEDIATE"))
        return;
    Stmt s(db_, "UPDATE outbox SET attempts = attempts + 1 WHERE id = ?1");
    for (int64_t id : ids) {
        s.Bind(1, id);
        s.Step();
        s.Reset();
    }
    (void)Exec("COMMIT");
}

base::Result<std::vector<OutboxRow>> Outbox::List(const OutboxFilter& f) {
    std::lock_guard lock(mutex_);
    // For newestFirst the query runs backwards so that LIMIT cuts off the old end. With ids 1 to 5
    // and a limit of 2 it reads 5 and 4, and the reversal below returns 4 and 5. SQLite takes a
    // negative limit as no limit.
    const std::string sql = fmt::format(
        "SELECT {} FROM outbox WHERE (?1 = '' OR name = ?1) AND time_micros >= ?2 AND id > ?3"
        " ORDER BY id {} LIMIT ?4",
        kColumns, f.newestFirst ? "DESC" : "ASC");
    Stmt s(db_, sql.c_str());
    if (!s)
        return base::MakeError("telemetry outbox: cannot list rows: " + LastError());
    s.Bind(1, f.name);
    s.Bind(2, f.sinceMicros);
    s.Bind(3, f.afterId);
    s.Bind(4, f.limit);
    auto rows = ReadAll(s, db_, "rows");
    if (rows && f.newestFirst)
        std::reverse(rows->begin(), rows->end());
    return rows;
}

base::Result<int64_t> Outbox::CountPending() {
    std::lock_guard lock(mutex_);
    Stmt s(db_, "SELECT COUNT(*) FROM outbox WHERE status = 0");
    if (!s || s.Step() != SQLITE_ROW)
        return base::MakeError("telemetry outbox: cannot count pending rows: " + LastError());
    return s.Int(0);
}

// The message belongs to the connection's latest call, so it must be fetched under the lock and
// before any further SQLite call.
std::string Outbox::LastError() const {
    return db_ != nullptr ? sqlite3_errmsg(db_) : "the outbox is not open";
}

int64_t Outbox::DroppedCount() {
    std::lock_guard lock(mutex_);
    return std::strtoll(MetaGet("dropped").c_str(), nullptr, 10);
}

base::Result<std::map<std::string, std::string>> Outbox::UserState() {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::string> out;
    Stmt s(db_, "SELECT key, value FROM outbox_meta WHERE key = 'user_id' OR key LIKE 'up:%'");
    if (!s)
        return base::MakeError("telemetry outbox: cannot read the user state: " + LastError());
    // Each key is unique in the table, so no entry of the map overwrites another. A failed step
    // returns an error and not the part read so far.
    for (int rc = s.Step();; rc = s.Step()) {
        if (rc == SQLITE_DONE)
            return out;
        if (rc != SQLITE_ROW)
            return base::MakeError("telemetry outbox: cannot read the user state: " + LastError());
        out[s.Text(0)] = s.Text(1);
    }
}

base::Result<std::string> Outbox::ReadMeta(const std::string& key) {
    std::lock_guard lock(mutex_);
    Stmt s(db_, "SELECT value FROM outbox_meta WHERE key = ?1");
    if (!s)
        return base::MakeError("telemetry outbox: cannot read " + key + ": " + LastError());
    s.Bind(1, key);
    const int rc = s.Step();
    // A row, no row and a failure are kept apart here, whereas MetaGet gives an empty string for
    // both of the last two.
    if (rc == SQLITE_ROW)
        return s.Text(0);
    if (rc == SQLITE_DONE)
        return std::string();
    return base::MakeError("telemetry outbox: cannot read " + key + ": " + LastError());
}

base::Result<void> Outbox::WriteMeta(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    Stmt s(db_,
           "INSERT INTO outbox_meta (key, value) VALUES (?1, ?2)"
           " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    if (!s)
        return base::MakeError("telemetry outbox: cannot write " + key + ": " + LastError());
    s.Bind(1, key);
    s.Bind(2, value);
    if (s.Step() != SQLITE_DONE)
        return base::MakeError("telemetry outbox: cannot write " + key + ": " + LastError());
    return {};
}

std::string Outbox::InstallationId() {
    std::lock_guard lock(mutex_);
    std::string id = MetaGet("app_instance_id");
    // An absent id has length 0 and is created here; one of any other wrong length is replaced
    // too. Reading and writing under one lock keeps two threads from creating different ids.
    if (id.size() != 32) {
        id = RandomHexId();
        MetaSet("app_instance_id", id);
    }
    return id;
}

std::string Outbox::MetaGet(const std::string& key) {
    Stmt s(db_, "SELECT value FROM outbox_meta WHERE key = ?1");
    if (!s)
        return {};
    s.Bind(1, key);
    return s.Step() == SQLITE_ROW ? s.Text(0) : std::string();
}

// Logs a failure and carries on, for callers that have no error to return. It takes no lock and
// may run inside the transaction of Append.
void Outbox::MetaSet(const std::string& key, const std::string& value) {
    Stmt s(db_,
           "INSERT INTO outbox_meta (key, value) VALUES (?1, ?2)"
           " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    if (!s)
        return;
    s.Bind(1, key);
    s.Bind(2, value);
    if (s.Step() != SQLITE_DONE)
        base::log::Error("telemetry outbox: cannot write {}: {}", key, sqlite3_errmsg(db_));
}

}  // namespace platform
