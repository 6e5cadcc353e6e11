#pragma once
// The durable outbox of analytics and attribution calls: a SQLite database
// (WAL, synchronous=FULL) of its own in the data folder, "telemetry.db".
// Each call is one row with its time, kind, name and parameters in the order
// sent; rows stay pending until an upload is acknowledged. Thread-safe: the
// writer thread, the uploader and the tools share one object.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

struct sqlite3;

namespace platform {

inline constexpr const char* kOutboxFileName = "telemetry.db";

enum class OutboxKind {
    Event = 0,
    UserProperty = 1,
    UserId = 2,
    AdjustEvent = 3,
    AdjustAdRevenue = 4
};
enum class RowStatus { Pending = 0, Sent = 1, Invalid = 2, Rejected = 3 };

const char* KindName(OutboxKind kind);
const char* StatusName(RowStatus status);

struct OutboxRow {
    int64_t id = 0;          // ascending in order of appending
    std::string uid;         // random per row; sent with it, the same on every resend
    int64_t timeMicros = 0;  // UTC microseconds since 1970
    OutboxKind kind = OutboxKind::Event;
    std::string name;
    base::Json params = base::Json::object();  // name -> value, in the order sent
    RowStatus status = RowStatus::Pending;
    std::string reason;  // why invalid or rejected
    int attempts = 0;
};

// The row as one JSON object (the tools' listing and export).
base::Json RowToJson(const OutboxRow& row);

struct OutboxLimits {
    int64_t maxUnsentRows = 10000;  // past this the oldest pending rows are dropped
    int64_t keepDoneRows = 2000;    // sent, invalid and rejected rows kept for listing
};

struct OutboxFilter {
    std::string name;          // empty: any
    int64_t sinceMicros = 0;   // rows at or after this time
    int64_t afterId = 0;       // rows with a larger id
    int64_t limit = -1;        // -1: all
    bool newestFirst = false;  // take the newest `limit` rows (returned oldest first)
};

class Outbox {
  public:
    // Opens or creates the database. A file that is not a readable outbox is
    // moved aside (…unreadable-YYYYMMDD-HHMMSS) with one log line, and a fresh
    // one starts; anything else (no permission, a folder in the way) is an error.
    static base::Result<std::unique_ptr<Outbox>> Open(const std::filesystem::path& path,
                                                      OutboxLimits limits = {});
    // For the reading tools: nothing is created, written or moved aside. A
    // missing file is an empty outbox; a damaged one is an error.
    static base::Result<std::unique_ptr<Outbox>> OpenReadOnly(const std::filesystem::path& path);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Appends in one transaction (ids are filled in), then prunes done rows and
    // drops the oldest pending rows past the cap (one log line per drop).
    base::Result<void> Append(std::vector<OutboxRow>& rows);

    // Pending rows of the given kinds with an id above `afterId`, oldest
    // first. A database error is an error, never an empty list: a broken file
    // must not read as "nothing to send".
    base::Result<std::vector<OutboxRow>> Pending(const std::vector<OutboxKind>& kinds,
                                                 int64_t limit, int64_t afterId = 0);
    // Marks rows done (sent, invalid or rejected); `reason` for the last two.
    base::Result<void> Mark(const std::vector<int64_t>& ids, RowStatus status,
                            const std::string& reason = {});
    void AddAttempt(const std::vector<int64_t>& ids);

    base::Result<std::vector<OutboxRow>> List(const OutboxFilter& filter);
    base::Result<int64_t> CountPending();
    // Pending rows dropped past the cap, over the life of the file.
    int64_t DroppedCount();

    // The newest value of every user property and of the user id ("user_id"),
    // kept apart from the rows so pruning never loses them.
    base::Result<std::map<std::string, std::string>> UserState();

    // Small values of the outbox's own bookkeeping (the uploader's pacing),
    // kept in outbox_meta beside the installation id. Absent: "".
    base::Result<std::string> ReadMeta(const std::string& key);
    base::Result<void> WriteMeta(const std::string& key, const std::string& value);

    // The per-installation id (32 hex digits), created on first use.
    std::string InstallationId();

    const std::filesystem::path& path() const { return path_; }

  private:
    Outbox() = default;
    base::Result<void> Exec(const char* sql);
    std::string LastError() const;
    std::string MetaGet(const std::string& key);
    void MetaSet(const std::string& key, const std::string& value);
    void EnforceLimits();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    OutboxLimits limits_;
};

// 32 random hex digits.
std::string RandomHexId();
int64_t NowMicros();

}  // namespace platform
