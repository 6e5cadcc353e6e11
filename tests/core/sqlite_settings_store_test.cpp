/*
 * Checks the SQLite settings store against real files: what survives a killed process, what
 * happens to damaged files, and how writes behave while the database refuses them. Most tests open
 * a store in a temporary folder, disturb the file or the store, then open the file again or look
 * at it through a second connection. That second look matters because the store answers reads from
 * writes it still holds in memory. Log capture shows what was reported, and a search for renamed
 * files shows whether a database was set aside.
 */
#include "core/sqlite_settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "base/log.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The moved-aside databases (without their journal files).
std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Journals are left out because one damaged database can be moved together with its -wal
        // and -shm files, and counting those would make one move look like several.
        const bool journal = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.find(".unreadable-") != std::string::npos && !journal) {
            out.push_back(e.path());
        }
    }
    return out;
}

// Runs raw SQL without the store, to build files the store would not write itself. The assertions
// need a void function, and a failure returns from this helper, not from the calling test.
void Exec(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Records the error text and returns null on failure, so callers must check the pointer before
// using it.
std::unique_ptr<core::ISettingsStore> OpenOrFail(const fs::path& path) {
    auto store = core::OpenSqliteSettingsStore(path);
    if (!store) {
        ADD_FAILURE() << store.error();
        return nullptr;
    }
    return std::move(store).value();
}

// A child process writes a stream of entries and acknowledges each over a
// pipe once the call returned; it is killed mid-stream. Every acknowledged
// write must be there, and the database must open as it is.
TEST(SqliteSettingsStore, AcknowledgedWritesSurviveSigkill) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    // The pipe carries the number of the last finished round from child to parent. The parent thus
    // knows which writes had returned before the kill.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto store = core::OpenSqliteSettingsStore(db);
        // _exit ends the child without running the exit handlers and stream flushes it inherited
        // from the test process.
        if (!store)
            _exit(3);
        const std::string big(3000, 'v');  // spills over pages, so commits are not trivial
        for (int32_t i = 0;; ++i) {
            const std::string key = "k" + std::to_string(i);
            (*store)->SetInt(key, i);
            (*store)->SetFloat(key, static_cast<float>(i) + 0.5f);
            (*store)->SetString(key, big + std::to_string(i));
            (*store)->SetInt("counter", i);
            // The number is sent after all four writes of the round have returned, so receiving i
            // means that rounds 0 to i are complete.
            if (write(fds[1], &i, sizeof i) != sizeof i)
                _exit(4);
        }
    }
    // The parent must give up its copy of the write end. Otherwise the read loop after the kill
    // would never see the end of the pipe and would block.
    close(fds[1]);
    int32_t acked = -1;
    int32_t got = 0;
    // Waiting for round 150 makes sure the kill meets a child that is well into its stream.
    while (acked < 150 && read(fds[0], &got, sizeof got) == sizeof got)
        acked = got;
    kill(child, SIGKILL);
    // Acks already in the pipe were sent after their writes returned: count them too.
    while (read(fds[0], &got, sizeof got) == sizeof got)
        acked = got;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The child loops without end, so an ordinary exit means that opening the store or writing to
    // the pipe failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with " << status;
    ASSERT_GE(acked, 150);

    auto store = OpenOrFail(db);
    ASSERT_TRUE(store);
    EXPECT_TRUE(MovedAside(dir.path()).empty());
    const std::string big(3000, 'v');
    for (int32_t i = 0; i <= acked; ++i) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_EQ(store->GetInt(key, -1), i) << key;
        ASSERT_EQ(store->GetFloat(key, -1.f), static_cast<float>(i) + 0.5f) << key;
        ASSERT_EQ(store->GetString(key, ""), big + std::to_string(i)) << key;
    }
    // The counter may be ahead of the last acknowledged round, because the child can be killed
    // between storing it and sending the number.
    EXPECT_GE(store->GetInt("counter", -1), acked);
}

// One way to spoil a database: the name becomes the test's suffix and apply prepares the file at
// the given path before the store opens it.
struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

class SqliteDamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(SqliteDamagedFile, IsMovedAsideAndAFreshStoreStarts) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    GetParam().apply(db);

    // Capture covers just the open, so the error line looked for below must come from setting the
    // damaged file aside.
    base::log::StartCapture();
    auto store = OpenOrFail(db);
    const auto log = base::log::StopCapture();
    ASSERT_TRUE(store);

    const auto aside = MovedAside(dir.path());
    ASSERT_FALSE(aside.empty());
    bool logged = false;
    for (const auto& line : log) {
        // A single line has to be an error and name both the old and the new path, so that a user
        // can find the moved data.
        logged |= line.level == base::LogLevel::Error &&
                  line.text.find(aside[0].string()) != std::string::npos &&
                  line.text.find(db.string()) != std::string::npos;
    }
    EXPECT_TRUE(logged) << "no error line naming both paths";

    EXPECT_TRUE(store->List().empty());
    store->SetInt("after", 1);
    // The first store must be closed before the reopen, so that the value is read from the file
    // and not from its memory.
    store.reset();
    store = OpenOrFail(db);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("after", 0), 1);
    // An unchanged count shows that the replacement database was accepted on the second open and
    // not moved aside as well.
    EXPECT_EQ(MovedAside(dir.path()).size(), aside.size());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqliteDamagedFile,
    ::testing::Values(Damage{"NotADatabase",
                             [](const fs::path& p) {
                                 // The file starts with x and not with SQLite's header text, so it
                                 // is refused as a database from its first bytes.
                                 WriteFile(p, std::string(5000, 'x'));
                                 // A journal of the old file must not be replayed into the new one.
                                 WriteFile(p.string() + "-wal", std::string(100, 'y'));
                             }},
                      Damage{"WrongSchema",
                             [](const fs::path& p) {
                                 // This is a valid SQLite file whose settings table has other
                                 // columns. Opening it succeeds at the SQLite level, so the store
                                 // has to look at the table to notice.
                                 Exec(p, "CREATE TABLE settings (a TEXT, b TEXT)");
                             }},
                      Damage{"CorruptPages",
                             [](const fs::path& p) {
                                 {
                                     auto store = core::OpenSqliteSettingsStore(p);
                                     ASSERT_TRUE(store.ok());
                                     // 400 values of 200 characters are 80000 bytes, about twenty
                                     // pages of 4096, so there are plenty of pages after the first
                                     // to damage.
                                     for (int i = 0; i < 400; ++i) {
                                         (*store)->SetString("key" + std::to_string(i),
                                                             std::string(200, 'a'));
                                     }
                                 }
                                 // Scribble over the page headers of every page after the
                                 // first: the file header still says "SQLite format 3".
                                 std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                                 const auto size = fs::file_size(p);
                                 // Steps through the file by 4096 bytes, SQLite's default page
                                 // size, and starts past page one. A file of 12288 bytes is hit at
                                 // 4096 and 8192.
                                 for (std::uintmax_t at = 4096; at < size; at += 4096) {
                                     f.seekp(static_cast<std::streamoff>(at));
                                     f.write("garbage garbage garbage", 23);
                                 }
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, UnopenableFileIsAnErrorAndIsLeftAlone) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    fs::create_directory(db);  // a folder where the file should be
    auto store = core::OpenSqliteSettingsStore(db);
    // Being unable to open a path is treated apart from finding damage: the caller gets an error,
    // not a fresh store, and the folder is not renamed.
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().find(db.string()), std::string::npos) << store.error();
    EXPECT_TRUE(fs::is_directory(db));
    EXPECT_TRUE(MovedAside(dir.path()).empty());
}

TEST(SqliteSettingsStore, WritesFromSeveralThreadsAllLand) {
    test_support::TempDir dir;
    auto store = OpenOrFail(dir.path() / "settings.db");
    ASSERT_TRUE(store);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are running. The store is shared by reference, which is the point of the test.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                store->SetInt(key, i);
                EXPECT_EQ(store->GetInt(key, -1), i);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Four threads with 50 keys each give 200 distinct names, so a lower count means a lost write.
    // The joins above must come first, or the list could be taken too early.
    EXPECT_EQ(store->List().size(), 200u);
    EXPECT_FALSE(store->TakeWriteError().has_value());
}

}  // namespace

namespace {

// A second connection holding the write lock, as another process would.
class WriteLock {
  public:
    explicit WriteLock(const fs::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~WriteLock() { Release(); }
    // Clearing the pointer makes a second call do nothing, which lets the destructor call this
    // after an explicit release.
    void Release() {
        if (!db_)
            return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

  private:
    sqlite3* db_ = nullptr;
};

// What the file holds, read by another connection.
std::optional<int> StoredInt(const fs::path& path, const char* key) {
    auto s = core::OpenSqliteSettingsStore(path, {.readOnly = true});
    EXPECT_TRUE(s.ok());
    if (!s.ok() || !(*s)->HasKey(key, core::ValueType::Int))
        return std::nullopt;
    return (*s)->GetInt(key, 0);
}

// Counts matching lines, not matches, so a line that has the text twice adds one.
int CountLines(const std::vector<base::LogLine>& lines, const std::string& part) {
    int n = 0;
    for (const auto& l : lines)
        n += l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

// A locked database or a full disk: writes are kept in memory in order, read
// back from there, retried, and land once the store can take them; the
// condition is logged once when it starts and once when it ends.
TEST(SqliteSettingsStore, WritesThatCannotLandAreKeptAndRetriedUntilTheyDo) {
    enum class Fault { Locked, FullDisk };
    for (Fault fault : {Fault::Locked, Fault::FullDisk}) {
        SCOPED_TRACE(fault == Fault::Locked ? "locked" : "full disk");
        test_support::TempDir dir;
        const fs::path db = dir.path() / "settings.db";
        // Declared before the store, which captures it by reference. It therefore outlives the
        // store and can still be read while the store closes.
        bool full = false;
        core::SqliteStoreDef def;
        // The zero here and in the next line keeps real waiting out of the test, so failed writes
        // and retries can follow each other directly.
        def.busyTimeoutMs = 0;
        def.retrySeconds = 0;
        def.writeFault = [&] { return full; };
        auto opened = core::OpenSqliteSettingsStore(db, def);
        ASSERT_TRUE(opened.ok()) << opened.error();
        auto& store = **opened;
        // Lands before the fault starts. The later delete of this key then has a real row in the
        // file to hide.
        store.SetInt("kept", 1);
        base::log::StartCapture();
        {
            // The optional lets both faults share one block: the lock ends at the closing brace,
            // and the full disk ends when the flag is cleared just before it.
            std::optional<WriteLock> lock;
            if (fault == Fault::Locked)
                lock.emplace(db);
            else
                full = true;
            store.SetInt("a", 1);
            store.SetInt("a", 2);
            store.SetString("s", "text");
            store.DeleteKey("kept");
            core::SettingsBatch batch;
            batch.SetInt("b", 7);
            batch.SetInt("c", 8);
            store.Apply(batch);
            store.RetryPending();  // still failing
            EXPECT_GT(store.PendingWrites(), 0u);
            EXPECT_EQ(store.GetInt("a", 0), 2) << "the newest value, from memory";
            EXPECT_EQ(store.GetString("s", ""), "text");
            EXPECT_FALSE(store.HasKey("kept"));
            EXPECT_EQ(store.GetInt("kept", -1), -1);
            // The four are a, s, b and c. The second write to a adds no entry, and the waiting
            // delete takes away kept, although the file still has it.
            EXPECT_EQ(store.List().size(), 4u);
            full = false;
        }
        // The fault is over, but the store has not been called since, so the file must still be in
        // its old state. This also shows that the reads above were answered from memory.
        EXPECT_EQ(StoredInt(db, "a"), std::nullopt) << "nothing landed yet";
        EXPECT_EQ(StoredInt(db, "kept"), 1);
        // This retry meets no fault and empties the queue. Since a was set to 1 and then 2,
        // finding 2 in the file shows that the order was kept.
        store.RetryPending();
        EXPECT_EQ(store.PendingWrites(), 0u);
        const auto lines = base::log::StopCapture();
        // Several writes and a retry failed, yet one line for the start and one for the end are
        // expected, so a long fault does not fill the log.
        EXPECT_EQ(CountLines(lines, "keeping this and later writes in memory"), 1);
        EXPECT_EQ(CountLines(lines, "kept in memory for"), 1);
        EXPECT_EQ(StoredInt(db, "a"), 2);
        EXPECT_EQ(StoredInt(db, "b"), 7);
        EXPECT_EQ(StoredInt(db, "c"), 8);
        EXPECT_EQ(StoredInt(db, "kept"), std::nullopt);
    }
}

TEST(SqliteSettingsStore, ABatchLandsWholeOrNotAtAllAndPendingWritesLandAtClose) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    bool full = true;
    {
        core::SqliteStoreDef def;
        def.retrySeconds = 3600;  // only the close tries again
        def.writeFault = [&] { return full; };
        auto store = std::move(core::OpenSqliteSettingsStore(db, def)).value();
        core::SettingsBatch batch;
        batch.SetInt("highest_level", 3);
        batch.SetInt("current_level1", 3);
        // Both keys go in through one Apply while writes fail. The file must then have neither of
        // them, and after the close both.
        store->Apply(batch);
        EXPECT_EQ(StoredInt(db, "highest_level"), std::nullopt);
        EXPECT_EQ(StoredInt(db, "current_level1"), std::nullopt);
        // Cleared as the last step in the block, so the store's destructor, which runs next, is
        // the first to meet a working disk.
        full = false;
    }
    EXPECT_EQ(StoredInt(db, "highest_level"), 3);
    EXPECT_EQ(StoredInt(db, "current_level1"), 3);
}

// Reading tools open read-only: a damaged file is an error and stays where it
// is; a missing one is an empty store and is not created.
TEST(SqliteSettingsStore, ReadOnlyOpenMovesAndCreatesNothing) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    // No file exists yet, so this must succeed without making one. The text written further down
    // then turns the same path into a damaged database.
    auto missing = core::OpenSqliteSettingsStore(db, {.readOnly = true});
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_TRUE((*missing)->List().empty());
    EXPECT_FALSE(fs::exists(db));
    std::ofstream(db) << "this is not a database, just some text that is long enough";
    auto damaged = core::OpenSqliteSettingsStore(db, {.readOnly = true});
    ASSERT_FALSE(damaged.ok());
    EXPECT_NE(damaged.error().find("is damaged"), std::string::npos) << damaged.error();
    EXPECT_TRUE(fs::exists(db));
    EXPECT_TRUE(MovedAside(dir.path()).empty());
}
