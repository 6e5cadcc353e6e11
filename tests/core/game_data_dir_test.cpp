// The game executable refuses to start without a usable data folder, with
// one line that names it, and starts with one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sqlite3.h>
#include <unistd.h>

#include "core/data_dir.h"
#include "core/data_dir_lock.h"
#include "core/sqlite_settings_store.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(GameStart, DataFolderDecidesWhetherTheGameStarts) {
    const fs::path game = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!fs::exists(game))
        GTEST_SKIP() << game << " is not built";
    test_support::TempDir tmp;
    const fs::path blocker = tmp.path() / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    const fs::path err = tmp.path() / "err.txt";
    // An empty headless script: the game starts and ends without needing a display.
    const fs::path script = tmp.path() / "empty.txt";
    std::ofstream(script) << "";

    // Starts the real executable through the shell and hands back its exit code and stderr. The
    // single quotes keep spaces in the script and folder paths together. Each run overwrites
    // err.txt, so its text is read before the next one starts.
    auto run = [&](const fs::path& dataDir) {
        const std::string cmd = game.string() + " --headless --script '" + script.string() +
                                "' --data-dir '" + dataDir.string() + "' >/dev/null 2>'" +
                                err.string() + "'";
        const int status = std::system(cmd.c_str());
        std::ifstream f(err);
        std::stringstream s;
        s << f.rdbuf();
        // If the command did not end by a normal exit there is no exit code to read, so -1 is
        // returned, which no check here takes for success.
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str());
    };

    // blocker is a regular file, so a folder below it cannot be created even by root.
    const auto [badCode, badErr] = run(blocker / "data");
    EXPECT_NE(badCode, 0);
    EXPECT_NE(badErr.find((blocker / "data").string()), std::string::npos) << badErr;
    EXPECT_EQ(std::count(badErr.begin(), badErr.end(), '\n'), 1) << badErr;

    const auto [okCode, okErr] = run(tmp.path() / "data");
    EXPECT_EQ(okCode, 0) << okErr;
    EXPECT_TRUE(fs::exists(tmp.path() / "data" / "settings.db"));
}

struct Ran {
    int code;
    std::string err;
};

// Runs a shell command line; stderr comes back.
Ran Shell(const std::string& cmd, const fs::path& errFile) {
    // The redirections are appended to the command line. The error file is overwritten by each
    // call that names it, which is why its text is returned in the result.
    const int status = std::system((cmd + " >/dev/null 2>'" + errFile.string() + "'").c_str());
    std::ifstream f(errFile);
    std::stringstream s;
    s << f.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str()};
}

// Runs the built game and its command-line tools as child processes on folders below tmp_. The
// calls share one err.txt, so each Ran carries its own copy of the text.
class GameBinaries : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so a build without these programs does not
        // count as a failure.
        if (!fs::exists(game_) || !fs::exists(tools_))
            GTEST_SKIP() << "the game or the tools are not built";
        std::ofstream(tmp_.path() / "empty.txt") << "";
        // Level 1 is won by pouring tube 1 into tube 0.
        std::ofstream(tmp_.path() / "win.txt") << "tap 1\ntap 0\nwait 2.5\nwait 4\nnext\nwait 1\n";
    }
    // script is a file name inside tmp_, but dataDirArg enters the command line as it stands, so
    // the caller quotes it. That lets a test pass '' as an empty argument.
    Ran Game(const std::string& script, const std::string& dataDirArg) {
        return Shell(game_.string() + " --headless --script '" + (tmp_.path() / script).string() +
                         "' --data-dir " + dataDirArg,
                     tmp_.path() / "err.txt");
    }
    Ran Tools(const std::string& args) {
        return Shell(tools_.string() + " " + args, tmp_.path() / "err.txt");
    }
    // Keeps a path with spaces as one shell argument. The path must not hold a single quote of its
    // own.
    std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

    fs::path game_ = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    fs::path tools_ = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort-tools";
    test_support::TempDir tmp_;
};

TEST_F(GameBinaries, ASecondGameOnTheFolderIsRefusedWhileReadingToolsWork) {
    const fs::path data = tmp_.path() / "data";
    // An ordinary run creates the folder. It has ended, and its lock has gone with it, before the
    // test takes the lock itself.
    ASSERT_EQ(Game("empty.txt", Quoted(data)).code, 0);
    auto held = core::DataDirLock::Acquire(data);  // as a running game holds it
    ASSERT_TRUE(held.ok()) << held.error();
    const Ran second = Game("empty.txt", Quoted(data));
    EXPECT_EQ(second.code, 1);
    // The test process holds the lock, so its own id is the one the child must report.
    EXPECT_NE(second.err.find("process " + std::to_string(::getpid())), std::string::npos)
        << second.err;
    EXPECT_EQ(Tools("settings list --data-dir " + Quoted(data)).code, 0);
    EXPECT_EQ(Tools("events list --data-dir " + Quoted(data)).code, 0);

    const Ran empty = Game("empty.txt", "''");
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("--data-dir is empty"), std::string::npos) << empty.err;
}

// An outside lock on settings.db for the whole run: the win goes to the
// recovery journal and is in the store after the next start.
TEST_F(GameBinaries, ARunUnderAnOutsideLockLosesNoWinAcrossTheNextStart) {
    const fs::path data = tmp_.path() / "data";
    ASSERT_EQ(Game("empty.txt", Quoted(data)).code, 0);
    const fs::path db = data / core::kSettingsFileName;
    {
        sqlite3* lock = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &lock), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, so no other
        // connection can write to settings.db until the ROLLBACK.
        ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const Ran locked = Game("win.txt", Quoted(data));
        sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
        EXPECT_EQ(locked.code, 0) << locked.err;
        EXPECT_NE(locked.err.find("recovery journal"), std::string::npos) << locked.err;
    }
    // This start moves the journaled win into the store, after which the journal must be gone. Its
    // script is empty, as in the first run, so the level found below can only come from the locked
    // run.
    ASSERT_EQ(Game("empty.txt", Quoted(data)).code, 0);
    EXPECT_FALSE(fs::exists(db.string() + ".recovery"));
    auto store = core::OpenSqliteSettingsStore(db, {.readOnly = true});
    ASSERT_TRUE(store.ok()) << store.error();
    // Winning level 1 raises highest_level to 2. A lost win would not show this value.
    EXPECT_EQ((*store)->GetInt("highest_level", 0), 2);
}

// Reading commands never make a folder nor move a damaged file aside.
TEST_F(GameBinaries, ReadingToolsReportDamageAndChangeNothing) {
    const fs::path typo = tmp_.path() / "wtaersort";
    for (const char* cmd : {"settings list", "settings get highest_level", "events list"}) {
        SCOPED_TRACE(cmd);
        const Ran r = Tools(std::string(cmd) + " --data-dir " + Quoted(typo));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(typo.string()), std::string::npos) << r.err;
        // Checked after each command, because a folder made by one would let the next find it.
        EXPECT_FALSE(fs::exists(typo));
    }
    const fs::path data = tmp_.path() / "data";
    fs::create_directory(data);
    // The text lacks the string that opens a SQLite file, so it cannot be read as a database.
    std::ofstream(data / "telemetry.db") << "not a database, though long enough for a header....";
    const Ran events = Tools("events list --data-dir " + Quoted(data));
    EXPECT_EQ(events.code, 1);
    EXPECT_NE(events.err.find("damaged"), std::string::npos) << events.err;
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(data))
        ++files;
    // The one entry is telemetry.db. A fresh database beside a renamed one, or any other new file,
    // would raise the count.
    EXPECT_EQ(files, 1u) << "something was moved aside or created";

    fs::remove(data / "telemetry.db");
    // The damaged file is gone, so the argument alone causes the refusal. The value is the largest
    // int64: it parses as a number and is still rejected. Exit code 2 marks the bad argument,
    // where the unusable folder and the damaged file gave 1.
    const Ran since = Tools("events list --since 9223372036854775807 --data-dir " + Quoted(data));
    EXPECT_EQ(since.code, 2);
    EXPECT_NE(since.err.find("--since"), std::string::npos) << since.err;
}

}  // namespace
