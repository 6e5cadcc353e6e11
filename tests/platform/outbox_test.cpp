/*
 * Exercises the SQLite file that queues analytics rows: order, caps, reopening, and what happens
 * when the file is unusable or breaks while open. The tests work in temporary folders, and opening
 * the same path again plays the part of a later launch. Row builds a row not yet stored, Open
 * gives a writable outbox, and MakeFile plants the bad content that two tests share. The last test
 * forks a child that appends through the writer thread, kills it, and compares the file with what
 * the child had reported.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <fstream>

#include "base/log.h"
#include "platform/outbox.h"
#include "platform/outbox_writer.h"
#include "support/temp_dir.h"

namespace {

using platform::Outbox;
using platform::OutboxKind;
using platform::OutboxRow;
using platform::RowStatus;

// Leaves the id alone, since Append fills it in. The uid is random, so two rows with the same name
// can still be told apart.
OutboxRow Row(const std::string& name, base::Json params = base::Json::object()) {
    OutboxRow r;
    r.uid = platform::RandomHexId();
    r.timeMicros = platform::NowMicros();
    r.name = name;
    r.params = std::move(params);
    return r;
}

// A failed open is recorded as a test failure and comes back as null, so a caller that can go on
// needs its own check before using the pointer.
std::unique_ptr<Outbox> Open(const test_support::TempDir& dir, platform::OutboxLimits l = {}) {
    auto box = Outbox::Open(dir.path() / platform::kOutboxFileName, l);
    EXPECT_TRUE(box.ok()) << box.error();
    return box.ok() ? std::move(*box) : nullptr;
}

TEST(Outbox, RowsComeBackInOrderWithTheirParametersInOrderAfterReopening) {
    test_support::TempDir dir;
    std::string uid;
    {
        auto box = Open(dir);
        base::Json p = base::Json::object();
        // Added out of alphabetical order on purpose: storage that sorted its keys would give
        // alpha first and fail the dump comparison below.
        p["zeta"] = "1";
        p["alpha"] = 2.5;
        std::vector<OutboxRow> rows = {Row("first", p), Row("second")};
        uid = rows[0].uid;
        ASSERT_TRUE(box->Append(rows).ok());
        EXPECT_LT(rows[0].id, rows[1].id);
    }
    auto box = Open(dir);
    auto rows = box->List({}).value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "first");
    EXPECT_EQ(rows[0].uid, uid);
    EXPECT_EQ(rows[0].params.dump(), R"({"zeta":"1","alpha":2.5})");
    EXPECT_EQ(rows[1].status, RowStatus::Pending);
    // The second outbox is opened while the first is still open, and both must read the same
    // stored id.
    EXPECT_EQ(box->InstallationId(), Open(dir)->InstallationId());
    EXPECT_EQ(box->InstallationId().size(), 32u);
}

TEST(Outbox, PastTheCapTheOldestUnsentRowsAreDroppedCountedAndLoggedOnce) {
    test_support::TempDir dir;
    // Eight rows against a cap of 5 drop e0, e1 and e2, so e3 becomes the oldest. Once the other
    // five are marked sent, the limit of 2 keeps e6 and e7.
    auto box = Open(dir, {.maxUnsentRows = 5, .keepDoneRows = 2});
    std::vector<OutboxRow> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(Row("e" + std::to_string(i)));
    // Capture starts after the open, so the single line expected below comes from Append: one line
    // for all three drops, not one for each.
    base::log::StartCapture();
    ASSERT_TRUE(box->Append(rows).ok());
    const auto lines = base::log::StopCapture();
    EXPECT_EQ(*box->CountPending(), 5);
    EXPECT_EQ(box->DroppedCount(), 3);
    EXPECT_EQ(box->List({})->at(0).name, "e3");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("3 unsent rows dropped"), std::string::npos);

    // Done rows are kept for listing only up to their own limit.
    std::vector<int64_t> ids;
    const auto kept = box->List({}).value();
    for (const auto& r : kept)
        ids.push_back(r.id);
    ASSERT_TRUE(box->Mark(ids, RowStatus::Sent).ok());
    EXPECT_EQ(box->List({})->size(), 2u);
    EXPECT_EQ(box->List({})->back().name, "e7");
}

// Content that starts with "sql:" is run as SQL in a new database, with content + 4 skipping the
// prefix; anything else is written as plain text. A failed ASSERT here leaves only this helper,
// not the calling test.
void MakeFile(const std::filesystem::path& path, const char* content) {
    if (std::string(content).starts_with("sql:")) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, content + 4, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        std::ofstream(path) << content;
    }
}

bool MovedAside(const std::filesystem::path& dir) {
    bool moved = false;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        moved |= e.path().filename().string().find(".unreadable-") != std::string::npos;
    return moved;
}

// Content the outbox cannot use: the game moves it aside so analytics go on;
// the reading tools report it and leave it where it is.
struct BadOutbox {
    const char* name;
    const char* content;  // "sql:..." runs in a new database
};
// The last two are valid SQLite databases that use the outbox's table names with other columns, so
// they can be told from an outbox only by their tables.
const BadOutbox kBadOutboxes[] = {
    {"not a database", "this is not a database, but it is long enough to have a header......"},
    {"outbox of another shape", "sql:CREATE TABLE outbox (id INTEGER PRIMARY KEY, body TEXT)"},
    {"meta of another shape", "sql:CREATE TABLE outbox_meta (k TEXT, v TEXT)"},
};

TEST(Outbox, AFileThatIsNotAnOutboxIsMovedAsideAndAFreshOneStarts) {
    for (const BadOutbox& c : kBadOutboxes) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const auto path = dir.path() / platform::kOutboxFileName;
        MakeFile(path, c.content);
        // The level is global to the process, so it is put back before the first fatal check; an
        // early return would otherwise silence the tests that follow.
        base::log::SetMinLevel(base::LogLevel::Off);
        auto box = Open(dir);
        base::log::SetMinLevel(base::LogLevel::Info);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(*box->CountPending(), 0);
        std::vector<OutboxRow> rows{Row("after")};
        EXPECT_TRUE(box->Append(rows).ok());
        EXPECT_TRUE(MovedAside(dir.path()));
    }
}

TEST(Outbox, AReadOnlyOpenReportsDamageAndCreatesNothing) {
    for (const BadOutbox& c : kBadOutboxes) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const auto path = dir.path() / platform::kOutboxFileName;
        MakeFile(path, c.content);
        base::log::SetMinLevel(base::LogLevel::Off);
        auto box = Outbox::OpenReadOnly(path);
        base::log::SetMinLevel(base::LogLevel::Info);
        ASSERT_FALSE(box.ok());
        EXPECT_NE(box.error().find("damaged"), std::string::npos) << box.error();
        EXPECT_FALSE(MovedAside(dir.path()));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    test_support::TempDir dir;
    const auto path = dir.path() / platform::kOutboxFileName;
    // No file at all is not damage: the open succeeds with an empty list and must leave the folder
    // as it was.
    auto empty = Outbox::OpenReadOnly(path);
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_TRUE((*empty)->List({})->empty());
    EXPECT_FALSE(std::filesystem::exists(path)) << "a reading open made the file";
}

TEST(Outbox, AFileThatCannotBeMovedAsideIsAnErrorNotAnException) {
    test_support::TempDir dir;
    // Too long a name once the ".unreadable-…" suffix is added.
    const auto path = dir.path() / (std::string(230, 't') + ".db");
    // The name is already 233 bytes long and common Linux file systems stop at 255, which leaves
    // 22 for a suffix.
    std::ofstream(path) << "this is not a database, but it is long enough to have a header......";
    base::log::SetMinLevel(base::LogLevel::Off);
    // Declared outside the macro so the checks below can read it. If Open threw, this text would
    // remain and the message check would fail as well.
    base::Result<std::unique_ptr<Outbox>> box = base::MakeError("not run");
    EXPECT_NO_THROW(box = Outbox::Open(path));
    base::log::SetMinLevel(base::LogLevel::Info);
    ASSERT_FALSE(box.ok());
    EXPECT_NE(box.error().find("cannot move the unreadable telemetry outbox"), std::string::npos)
        << box.error();
}

// A file broken under a running game (here: its table dropped by another
// program) must not read as "nothing to send" or "nothing pending".
TEST(Outbox, ADatabaseErrorIsAnErrorNotAnEmptyList) {
    test_support::TempDir dir;
    auto box = Open(dir);
    std::vector<OutboxRow> rows = {Row("e")};
    ASSERT_TRUE(box->Append(rows).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / platform::kOutboxFileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE outbox", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(box->Pending({OutboxKind::Event}, 10).ok());
    EXPECT_FALSE(box->List({}).ok());
    EXPECT_FALSE(box->CountPending().ok());
    const auto pending = box->Pending({OutboxKind::Event}, 10);
    ASSERT_FALSE(pending.ok());
    EXPECT_NE(pending.error().find("no such table"), std::string::npos) << pending.error();
}

// A child process appends through the writer thread and reports each flushed
// count; it is killed mid-stream. Every reported row must be there, and the
// file must open.
TEST(ThreadedOutboxWriter, AKillLosesNoCommittedRowAndLeavesAFileThatOpens) {
    test_support::TempDir dir;
    const auto path = dir.path() / platform::kOutboxFileName;
    int pipeFd[2];
    // Made before the fork so that both processes hold its two ends; each then closes the end it
    // does not use.
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must never fall through into the checks below or back into the test runner, so it
    // ends only by _exit or by the kill.
    if (child == 0) {
        close(pipeFd[0]);
        auto box = Outbox::Open(path);
        if (!box)
            _exit(3);
        std::shared_ptr<Outbox> shared = std::move(*box);
        platform::ThreadedOutboxWriter writer(shared);
        for (int64_t n = 1;; ++n) {
            writer.Append(Row("e" + std::to_string(n)));
            // The count is reported only after Flush returns. A report of 150 therefore promises
            // that e1 to e150 are in the file.
            if (n % 50 == 0) {
                writer.Flush();
                if (write(pipeFd[1], &n, sizeof n) != sizeof n)
                    _exit(4);
            }
        }
    }
    // Without this the parent would itself keep the pipe open for writing, and the draining loop
    // after the kill would never see its end.
    close(pipeFd[1]);
    int64_t reported = 0, n = 0;
    // Stops at the 20th report, 20 times 50 rows. It also stops if the child exits early, and the
    // check for 1000 then fails.
    while (reported < 1000 && read(pipeFd[0], &n, sizeof n) == sizeof n)
        reported = n;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Picks up reports written between the last read and the kill, since those rows were promised
    // too.
    while (read(pipeFd[0], &n, sizeof n) == sizeof n)
        reported = n;
    close(pipeFd[0]);
    ASSERT_GE(reported, 1000);
    // The cap is set far above what the child can write here, so that this open has no reason to
    // trim the rows about to be counted.
    auto box = Open(dir, {.maxUnsentRows = 1 << 30, .keepDoneRows = 0});
    ASSERT_NE(box, nullptr);
    const auto rows = box->List({}).value();
    // More rows than reported is fine: some may have been stored after the last report.
    ASSERT_GE(static_cast<int64_t>(rows.size()), reported);
    for (int64_t i = 0; i < reported; ++i)
        ASSERT_EQ(rows[static_cast<size_t>(i)].name, "e" + std::to_string(i + 1));
}

}  // namespace
