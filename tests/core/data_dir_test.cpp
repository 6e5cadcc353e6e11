#include "core/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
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
    ScopedEnv home("HOME", tmp.path().c_str());
    {
        ScopedEnv xdg("XDG_DATA_HOME", (tmp.path() / "xdg").c_str());
        EXPECT_EQ(core::DefaultDataDir(), tmp.path() / "xdg" / "watersort");
    }
    {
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
    for (const fs::path& dir : {file, file / "sub"}) {
        auto r = core::ResolveDataDir(dir);
        ASSERT_FALSE(r.ok()) << dir;
        EXPECT_NE(r.error().find(dir.string()), std::string::npos) << r.error();
    }
}

TEST(DataDir, ReadOnlyFolderIsAnErrorNamingIt) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through permission bits";
    test_support::TempDir tmp;
    const fs::path dir = tmp.path() / "ro";
    fs::create_directory(dir);
    chmod(dir.c_str(), 0500);
    auto r = core::ResolveDataDir(dir);
    chmod(dir.c_str(), 0700);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("not writable"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(dir.string()), std::string::npos) << r.error();
}

}  // namespace
