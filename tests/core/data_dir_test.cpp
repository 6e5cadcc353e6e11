/*
 * Checks how core::ResolveDataDir chooses and prepares the folder for saved data. A given folder
 * is used as it is; without one, the default follows XDG_DATA_HOME and then HOME. A normal resolve
 * creates the folder and probes it with a write, while a read-only one does neither. The tests
 * keep to temporary folders and redirect the environment variables for their own duration.
 */
#include "core/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // The old value is copied before the change, because the pointer from getenv may not stay
    // valid after setenv or unsetenv. A null value unsets the variable, which is not the same as
    // setting it to empty.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was not set before is removed again, not left behind as an empty string.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDir, OverrideIsCreatedAndLeftClean) {
    test_support::TempDir tmp;
    const fs::path dir = tmp.path() / "a" / "b";
    auto r = core::ResolveDataDir(dir);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, dir);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir)) << "the write probe was left behind";
}

TEST(DataDir, DefaultFollowsXdgThenHome) {
    test_support::TempDir tmp;
    // HOME points into the temporary folder for the whole test, so creating the default folder
    // does not touch the real home.
    ScopedEnv home("HOME", tmp.path().c_str());
    {
        ScopedEnv xdg("XDG_DATA_HOME", (tmp.path() / "xdg").c_str());
        EXPECT_EQ(core::DefaultDataDir(), tmp.path() / "xdg" / "watersort");
    }
    {
        // XDG base directories must be absolute, so a relative value is passed over and HOME
        // decides.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ(core::DefaultDataDir(), tmp.path() / ".local/share/watersort");
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    auto r = core::ResolveDataDir();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(fs::is_directory(tmp.path() / ".local/share/watersort"));
}

TEST(DataDir, FolderThatCannotBeCreatedIsAnErrorNamingIt) {
    test_support::TempDir tmp;
    const fs::path file = tmp.path() / "file";
    std::ofstream(file) << "x";
    // A regular file can neither serve as the folder nor hold one below it.
    for (const fs::path& dir : {file, file / "sub"}) {
        auto r = core::ResolveDataDir(dir);
        ASSERT_FALSE(r.ok()) << dir;
        EXPECT_NE(r.error().find(dir.string()), std::string::npos) << r.error();
    }
}

TEST(DataDir, ReadOnlyFolderIsAnErrorNamingIt) {
    test_support::TempDir tmp;
    const fs::path dir = tmp.path() / "ro";
    fs::create_directory(dir);
    chmod(dir.c_str(), 0500);
    core::DataDirDef def;
    def.given = dir;
    // Root writes through permission bits: the probe then answers as the
    // kernel does for anyone else, so the check runs under CI's root too.
    if (geteuid() == 0)
        def.probeFault = [](const fs::path&) { return EACCES; };
    auto r = core::ResolveDataDir(def);
    // The mode is restored before the assertions, since a failing ASSERT returns at once and would
    // leave the folder at 0500.
    chmod(dir.c_str(), 0700);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("not writable"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(dir.string()), std::string::npos) << r.error();
    EXPECT_TRUE(fs::is_empty(dir)) << "a probe was left behind";
}

TEST(DataDir, AnEmptyGivenFolderIsRefusedNotTheDefault) {
    test_support::TempDir tmp;
    ScopedEnv home("HOME", tmp.path().c_str());
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    core::DataDirDef def;
    // A path that is given but empty differs from no path at all: def.given is set here, so
    // falling back to the default would be wrong.
    def.given = fs::path();
    auto r = core::ResolveDataDir(def);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("--data-dir is empty"), std::string::npos) << r.error();
    EXPECT_FALSE(fs::exists(tmp.path() / ".local")) << "the default folder was used";
}

// Reading commands: a mistyped folder is an error and is not made; an
// existing one is neither probed nor changed.
TEST(DataDir, ReadOnlyResolveCreatesAndWritesNothing) {
    test_support::TempDir tmp;
    const fs::path typo = tmp.path() / "wtaersort";
    core::DataDirDef def;
    def.given = typo;
    def.readOnly = true;
    // The hook serves as a tripwire: a probe attempted during either resolve below fails the test.
    def.probeFault = [](const fs::path&) {
        ADD_FAILURE() << "a read-only resolve wrote a probe";
        return EACCES;
    };
    auto missing = core::ResolveDataDir(def);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find(typo.string()), std::string::npos) << missing.error();
    EXPECT_FALSE(fs::exists(typo));
    fs::create_directory(typo);
    chmod(typo.c_str(), 0500);  // readable, not writable: fine for reading
    auto there = core::ResolveDataDir(def);
    chmod(typo.c_str(), 0700);
    ASSERT_TRUE(there.ok()) << there.error();
    EXPECT_EQ(*there, typo);
}

}  // namespace
