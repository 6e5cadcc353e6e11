// Runs the built `watersort-tools settings` against a temporary data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "core/settings_store.h"
#include "core/sqlite_settings_store.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Holds one finished run of the tool. Run fills it by position, so the order of the fields
// matters. A code of -1 means the process did not exit by itself, which no test here accepts.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class SettingsTool : public ::testing::Test {
  protected:
    // The skip is raised before the test body, so a tree without the built tool reports skipped
    // tests instead of a shell error in each Run.
    void SetUp() override {
        if (!fs::exists(tool_))
            GTEST_SKIP() << tool_ << " is not built";
    }

    // `args` are shell words; the data folder is added.
    Outcome Run(const std::string& args) {
        // Both capture files sit next to the data folder and not in it, so a test can count what
        // the tool left in that folder.
        const fs::path out = dir_.path() / "out.txt";
        const fs::path err = dir_.path() / "err.txt";
        // The words in args reach the shell unquoted, so a test has to put its own single quotes
        // around JSON, empty or non-ASCII values.
        const std::string cmd = tool_.string() + " settings " + args + " --data-dir '" +
                                (dir_.path() / "data").string() + "' >'" + out.string() + "' 2>'" +
                                err.string() + "'";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }

    // Opens the same database the tool writes, in this process, so that stored values are checked
    // without going through the tool's own printing.
    std::unique_ptr<core::ISettingsStore> Store() {
        auto s = core::OpenSqliteSettingsStore(dir_.path() / "data" / "settings.db");
        EXPECT_TRUE(s.ok());
        return std::move(s).value();
    }

    fs::path tool_ = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort-tools";
    test_support::TempDir dir_;
};

TEST_F(SettingsTool, SetGetListDeleteRoundTrip) {
    EXPECT_EQ(Run("set current_level1 12 --type int").code, 0);
    // The same key is set as a float and then as an int. The second write must not replace the
    // first, since an entry is found by key and type together.
    EXPECT_EQ(Run("set total_time_play 1.5 --type float").code, 0);
    EXPECT_EQ(Run("set total_time_play 30 --type int").code, 0);
    EXPECT_EQ(Run("set dud27 '{\"level\":3}' --type string").code, 0);
    EXPECT_EQ(Run("set current_level1 -4").code, 0) << "the stored type is used";
    {
        // The inner scope closes this connection before the tool is started again.
        auto s = Store();
        EXPECT_EQ(s->GetInt("current_level1", 0), -4);
        EXPECT_EQ(s->GetFloat("total_time_play", 0), 1.5f);
        EXPECT_EQ(s->GetInt("total_time_play", 0), 30);
        EXPECT_EQ(s->GetString("dud27", ""), "{\"level\":3}");
    }

    EXPECT_EQ(Run("get dud27").out, "{\"level\":3}\n");
    // One entry prints as the bare value, while two types under a key print a line each with the
    // type in front. The int line comes first although the float was stored first.
    EXPECT_EQ(Run("get total_time_play --type float").out, "1.5\n");
    EXPECT_EQ(Run("get total_time_play").out, "int\t30\nfloat\t1.5\n");
    EXPECT_EQ(Run("list").out,
              "current_level1\tint\t-4\ndud27\tstring\t{\"level\":3}\n"
              "total_time_play\tint\t30\ntotal_time_play\tfloat\t1.5\n");

    EXPECT_EQ(Run("delete total_time_play --type int").code, 0);
    // With the int entry gone a single type is left, so the output goes back to the bare value
    // without a type.
    EXPECT_EQ(Run("get total_time_play").out, "1.5\n");
    const Outcome missing = Run("get nothing_here");
    // A key that is not there ends with 1, as other failures at run time do. Code 2 is kept for
    // wrong arguments, as the next test checks.
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("nothing_here"), std::string::npos);
}

TEST_F(SettingsTool, BadInputIsRefusedWithExitCodeTwoAndChangesNothing) {
    // These two entries share a key on purpose: they make the later "set both 1" ambiguous, and
    // they are the two entries counted at the end.
    ASSERT_EQ(Run("set both 1 --type int").code, 0);
    ASSERT_EQ(Run("set both x --type string").code, 0);
    struct Case {
        const char* args;
        const char* message;
    };
    // Each message is a fragment looked for in stderr. 3000000000 is a well formed number but is
    // above 2147483647, the largest 32-bit int, and nan is refused though the C library parsers
    // accept it as a float.
    const Case cases[] = {
        {"set k 1 --type double", "unknown type \"double\""},
        {"set k abc --type int", "\"abc\" is not an int"},
        {"set k 12x --type int", "\"12x\" is not an int"},
        {"set k 3000000000 --type int", "is not an int"},
        {"set k 1.5 --type int", "is not an int"},
        {"set k abc --type float", "\"abc\" is not a float"},
        {"set k nan --type float", "is not a float"},
        {"set k '' --type float", "is not a float"},
        {"set k 1", "give --type"},     // nothing stored: no type to follow
        {"set both 1", "give --type"},  // two types stored
        {"set k", "needs a KEY and a VALUE"},
        {"get", "needs a KEY"},
        {"get k extra", "takes no VALUE"},
        {"list k", "takes no KEY"},
        {"frob k", "frob"},
    };
    for (const Case& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.code, 2) << c.args;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << " said: " << o.err;
    }
    auto s = Store();
    // Still two entries: none of the refused "set k" calls stored a value, and "set both 1" added
    // no third type.
    EXPECT_EQ(s->List().size(), 2u);
}

TEST_F(SettingsTool, ReadingADamagedDatabaseReportsItAndMovesNothing) {
    fs::create_directories(dir_.path() / "data");
    const fs::path db = dir_.path() / "data" / "settings.db";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool runs.
    std::ofstream(db) << "not a database, only text long enough to have a header";
    for (const char* args : {"list", "get current_level1"}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.code, 1) << args;
        EXPECT_NE(o.err.find("is damaged"), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // The database itself is the one file expected, so a renamed copy, a new database or a
    // leftover journal would raise the count.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path() / "data"))
        ++files;
    EXPECT_EQ(files, 1) << "nothing moved aside or created";
}

TEST_F(SettingsTool, ReadsWhileAnotherProcessHoldsTheWriteLock) {
    ASSERT_EQ(Run("set current_level1 12 --type int").code, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() / "data" / "settings.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing data. The tool must
    // therefore read without asking for that lock.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome get = Run("get current_level1");
    const Outcome list = Run("list");
    // Both runs are over before the lock is dropped, and their results are checked after it, so a
    // failed check cannot leave the connection open.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out, "12\n");
    EXPECT_EQ(list.out, "current_level1\tint\t12\n");
}

TEST_F(SettingsTool, KeysAndValuesAreEscapedWhenPrinted) {
    // The C++ escapes put a real newline and the bytes 0xff and 0xfe into the command, and neither
    // byte can occur in valid UTF-8. The expected output has them as visible text, so one entry
    // stays on one line of the list.
    ASSERT_EQ(Run("set 'bad\xff' 'line\none\xfe' --type string").code, 0);
    EXPECT_EQ(Run("list").out, "bad\\xff\tstring\tline\\none\\xfe\n");
    const Outcome get = Run("get 'bad\xff'");
    EXPECT_EQ(get.out, "line\\none\\xfe\n");
    EXPECT_NE(get.err.find("printed escaped"), std::string::npos);
    // After C++ and the shell have read it, the value is {"a":"q\""} with a real backslash. It
    // must come back unchanged, so a backslash alone does not cause escaping.
    ASSERT_EQ(Run("set json '{\"a\":\"q\\\"\"}' --type string").code, 0);
    EXPECT_EQ(Run("get json").out, "{\"a\":\"q\\\"\"}\n") << "plain text as stored";
}

TEST_F(SettingsTool, UnusableDataFolderIsAFailureNamingIt) {
    const fs::path file = dir_.path() / "data";
    // A plain file takes the path where the data folder belongs, so the folder can be neither
    // opened nor created.
    std::ofstream(file) << "not a folder";
    const Outcome o = Run("list");
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find(file.string()), std::string::npos) << o.err;
}

}  // namespace
