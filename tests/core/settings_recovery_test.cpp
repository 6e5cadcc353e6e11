// The SQLite store across runs: the recovery journal for writes a closing
// game could not store, values of the wrong type, tables of another shape or
// version, a UTF-16 database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>

#include "base/log.h"
#include "core/detail/settings_journal.h"
#include "core/sqlite_settings_store.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

void Exec(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << " in " << sql;
    sqlite3_close(db);
}

// A second connection holding the write lock, as another process would.
class WriteLock {
  public:
    explicit WriteLock(const fs::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

  private:
    sqlite3* db_ = nullptr;
};

bool LoggedWith(const std::vector<base::LogLine>& lines, const std::string& part) {
    for (const auto& l : lines) {
        if (l.text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

std::unique_ptr<core::ISettingsStore> Open(const fs::path& db, const core::SqliteStoreDef& def) {
    auto s = core::OpenSqliteSettingsStore(db, def);
    if (!s) {
        ADD_FAILURE() << s.error();
        return nullptr;
    }
    return std::move(s).value();
}

// One run of the game: every write of it fails to land (an outside lock or
// a full disk for the whole run); the next start must have all of them.
TEST(SettingsJournal, ARunThatCouldStoreNothingLosesNothingAcrossTheNextStart) {
    enum class Fault { Locked, FullDisk };
    for (Fault fault : {Fault::Locked, Fault::FullDisk}) {
        SCOPED_TRACE(fault == Fault::Locked ? "locked" : "full disk");
        test_support::TempDir dir;
        const fs::path db = dir.path() / "settings.db";
        const fs::path journal = core::detail::JournalPathFor(db);
        bool full = false;
        core::SqliteStoreDef def;
        def.busyTimeoutMs = 0;
        def.closeTimeoutMs = 0;
        def.writeFault = [&] { return full; };
        {
            auto before = Open(db, def);
            ASSERT_TRUE(before);
            before->SetInt("gone", 1);
            before->SetInt("highest_level", 120);
        }
        {
            std::optional<WriteLock> lock;
            if (fault == Fault::Locked)
                lock.emplace(db);
            full = fault == Fault::FullDisk;
            auto run = Open(db, def);
            ASSERT_TRUE(run);
            for (int32_t level = 121; level <= 240; ++level) {
                core::SettingsBatch win;
                win.SetInt("highest_level", level);
                win.SetInt("current_level1", level);
                run->Apply(win);
            }
            run->SetString("bytes", std::string("a\0\xff\n b", 6));
            run->SetFloat("nan", std::nanf(""));
            run->DeleteKey("gone");
            base::log::StartCapture();
            ASSERT_TRUE(run->Close().ok());
            EXPECT_TRUE(LoggedWith(base::log::StopCapture(), journal.string()));
            EXPECT_TRUE(fs::exists(journal));
            // A reading tool sees the newest values, and changes nothing.
            auto reader = Open(db, {.readOnly = true});
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->GetInt("highest_level", 0), 240);
            EXPECT_TRUE(fs::exists(journal));
            full = false;
        }
        auto next = Open(db, def);
        ASSERT_TRUE(next);
        EXPECT_FALSE(fs::exists(journal)) << "the journal stays after its writes landed";
        next.reset();
        auto check = Open(db, {.readOnly = true});
        ASSERT_TRUE(check);
        EXPECT_EQ(check->GetInt("highest_level", 0), 240);
        EXPECT_EQ(check->GetInt("current_level1", 0), 240);
        EXPECT_EQ(check->GetString("bytes", ""), std::string("a\0\xff\n b", 6));
        EXPECT_TRUE(std::isnan(check->GetFloat("nan", 0)));
        EXPECT_FALSE(check->HasKey("gone"));
    }
}

// Still locked at the next start: the journal's writes are read from memory,
// and at close the journal holds them and the new ones.
TEST(SettingsJournal, AJournalThatCannotLandYetIsKeptAndGrows) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    core::SqliteStoreDef def;
    def.busyTimeoutMs = 0;
    def.closeTimeoutMs = 0;
    ASSERT_TRUE(Open(db, def));
    WriteLock lock(db);
    for (int32_t run = 1; run <= 3; ++run) {
        auto store = Open(db, def);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetInt("runs", 0), run - 1);
        store->SetInt("runs", run);
        store->SetInt("run" + std::to_string(run), run);
        ASSERT_TRUE(store->Close().ok());
    }
    auto reader = Open(db, {.readOnly = true});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetInt("runs", 0), 3);
    EXPECT_EQ(reader->GetInt("run1", 0), 1);
}

TEST(SettingsJournal, WhenEvenTheJournalFailsCloseSaysWhatIsLost) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    core::SqliteStoreDef def;
    def.writeFault = [] { return true; };
    def.journalFault = [] { return true; };
    auto store = Open(db, def);
    ASSERT_TRUE(store);
    store->SetInt("highest_level", 7);
    auto closed = store->Close();
    ASSERT_FALSE(closed.ok());
    EXPECT_NE(closed.error().find("highest_level"), std::string::npos) << closed.error();
    EXPECT_NE(closed.error().find("lost"), std::string::npos) << closed.error();
    EXPECT_FALSE(fs::exists(core::detail::JournalPathFor(db)));
}

TEST(SettingsJournal, ADamagedJournalIsMovedAsideByTheGameAndReportedByTheTools) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    const fs::path journal = core::detail::JournalPathFor(db);
    ASSERT_TRUE(Open(db, {}));
    const std::string whole = core::detail::EncodeJournal(
        {{core::SettingsWrite::Op::Set, "k", core::ValueType::Int, 5, 0, {}}});
    // Cut short: the end line with its count is what tells a whole journal.
    std::ofstream(journal) << whole.substr(0, whole.find("end"));
    auto read = core::OpenSqliteSettingsStore(db, {.readOnly = true});
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find("damaged"), std::string::npos) << read.error();
    EXPECT_TRUE(fs::exists(journal));
    auto game = Open(db, {});
    ASSERT_TRUE(game);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(game->GetInt("k", -1), -1);
    bool aside = false;
    for (const auto& e : fs::directory_iterator(dir.path()))
        aside |= e.path().filename().string().starts_with("settings.db.recovery.unreadable-");
    EXPECT_TRUE(aside);
}

// Values written by something else: a typed read refuses them with a line
// that shows them, and the stored text stays readable for a repair.
TEST(SqliteSettingsStore, AValueOfTheWrongTypeReadsAsTheDefaultAndShowsAsStored) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    ASSERT_TRUE(Open(db, {}));
    Exec(db,
         "INSERT INTO settings VALUES ('current_level1', 0, 'abc'),"
         " ('highest_level', 0, 1099511627776), ('speed', 1, 'fast'), ('esc', 0, 'a' || "
         "char(10) || 'b')");
    struct Case {
        const char* key;
        core::ValueType type;
        const char* stored;
        const char* shown;
    } const cases[] = {
        {"current_level1", core::ValueType::Int, "abc", "'abc'"},
        {"highest_level", core::ValueType::Int, "1099511627776", "1099511627776"},
        {"speed", core::ValueType::Float, "fast", "'fast'"},
        {"esc", core::ValueType::Int, "a\nb", "'a\\nb'"},
    };
    auto store = Open(db, {});
    ASSERT_TRUE(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        base::log::StartCapture();
        if (c.type == core::ValueType::Int)
            EXPECT_EQ(store->GetInt(c.key, -9), -9);
        else
            EXPECT_EQ(store->GetFloat(c.key, -9.f), -9.f);
        EXPECT_TRUE(LoggedWith(base::log::StopCapture(), c.shown));
        EXPECT_EQ(store->GetStoredText(c.key, c.type), std::string(c.stored));
    }
    std::string listed;
    for (const auto& e : store->List())
        listed += e.key + "=" + e.text + ";";
    EXPECT_NE(listed.find("current_level1=abc;"), std::string::npos) << listed;
}

// Extra columns are no damage; only a table the store cannot read is moved
// aside. A column the store cannot fill keeps the file as it is.
TEST(SqliteSettingsStore, ATableWithAnExtraColumnIsReadNotMovedAside) {
    struct Case {
        const char* name;
        const char* extra;
        bool writable;
    } const cases[] = {
        {"nullable", "note TEXT", true},
        {"with a default", "note TEXT NOT NULL DEFAULT ''", true},
        {"not null, no default", "note TEXT NOT NULL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const fs::path db = dir.path() / "settings.db";
        Exec(db, std::string("CREATE TABLE settings (key TEXT NOT NULL, type INTEGER NOT NULL, "
                             "value, ") +
                     c.extra +
                     ", PRIMARY KEY (key, type)) WITHOUT ROWID; PRAGMA user_version = 1;"
                     "INSERT INTO settings (key, type, value, note) VALUES "
                     "('highest_level', 0, 121, 'x')");
        {
            auto store = Open(db, {});
            ASSERT_TRUE(store);
            EXPECT_EQ(store->GetInt("highest_level", 0), 121);
            store->SetInt("highest_level", 122);
            EXPECT_EQ(store->GetInt("highest_level", 0), 122);
            EXPECT_TRUE(store->Close().ok());
        }
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
            files += e.path().filename().string().find("unreadable") != std::string::npos;
        EXPECT_EQ(files, 0u);
        auto reader = Open(db, {.readOnly = true});
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->GetInt("highest_level", 0), c.writable ? 122 : 121);
        EXPECT_FALSE(fs::exists(core::detail::JournalPathFor(db)));
    }
}

TEST(SqliteSettingsStore, ADatabaseOfANewerVersionIsNeverWritten) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    ASSERT_TRUE(Open(db, {}));
    Exec(db, "INSERT INTO settings VALUES ('highest_level', 0, 300); PRAGMA user_version = 2");
    {
        base::log::StartCapture();
        auto game = Open(db, {});
        EXPECT_TRUE(LoggedWith(base::log::StopCapture(), "made by a newer version"));
        ASSERT_TRUE(game);
        EXPECT_EQ(game->GetInt("highest_level", 1), 1) << "the game plays from the defaults";
        game->SetInt("highest_level", 2);
        EXPECT_TRUE(game->Close().ok());
    }
    core::SqliteStoreDef tool;
    tool.playDefaultsIfNewer = false;
    auto refused = core::OpenSqliteSettingsStore(db, tool);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("made by a newer version"), std::string::npos);
    auto reader = Open(db, {.readOnly = true});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetInt("highest_level", 0), 300);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 2) << "the version was written down";
    sqlite3_finalize(s);
    sqlite3_close(raw);
}

TEST(SqliteSettingsStore, AUtf16DatabaseListsItsKeysReadably) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "settings.db";
    Exec(db,
         "PRAGMA encoding = 'UTF-16le'; CREATE TABLE settings (key TEXT NOT NULL, type INTEGER "
         "NOT NULL, value, PRIMARY KEY (key, type)) WITHOUT ROWID; PRAGMA user_version = 1;"
         "INSERT INTO settings VALUES ('current_level1', 0, 5), ('dud27', 2, 'caf\xc3\xa9')");
    auto store = Open(db, {.readOnly = true});
    ASSERT_TRUE(store);
    const auto entries = store->List();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "current_level1");
    EXPECT_EQ(entries[1].key, "dud27");
    EXPECT_EQ(entries[1].text, "caf\xc3\xa9");
    EXPECT_EQ(store->GetString("dud27", ""), "caf\xc3\xa9");
    EXPECT_EQ(store->GetInt("current_level1", 0), 5);
}

TEST(SettingsJournal, EveryKindOfWriteComesBackAsWrittenAndACutFileIsRefused) {
    using W = core::SettingsWrite;
    const std::vector<W> writes = {
        {W::Op::Set, "i", core::ValueType::Int, -2147483647 - 1, 0, {}},
        {W::Op::Set, "f", core::ValueType::Float, 0, -0.0f, {}},
        {W::Op::Set, "", core::ValueType::String, 0, 0, std::string("\0 x\n", 4)},
        {W::Op::DeleteTyped, "t", core::ValueType::Float, 0, 0, {}},
        {W::Op::DeleteKey, "k k", core::ValueType::Int, 0, 0, {}},
        {W::Op::DeleteAll, "", core::ValueType::Int, 0, 0, {}},
    };
    const std::string text = core::detail::EncodeJournal(writes);
    auto back = core::detail::DecodeJournal(text);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back->size(), writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ((*back)[i].op, writes[i].op);
        EXPECT_EQ((*back)[i].key, writes[i].key);
        EXPECT_EQ((*back)[i].type, writes[i].type);
        EXPECT_EQ((*back)[i].intValue, writes[i].intValue);
        EXPECT_EQ(std::signbit((*back)[i].floatValue), std::signbit(writes[i].floatValue));
        EXPECT_EQ((*back)[i].stringValue, writes[i].stringValue);
    }
    for (const std::string& bad :
         {text.substr(0, text.size() / 2), text + "set int x6b 1\n", std::string("hello\n"),
          text.substr(0, text.rfind("end")) + "end 99\n"}) {
        EXPECT_FALSE(core::detail::DecodeJournal(bad).ok()) << bad;
    }
}

}  // namespace
