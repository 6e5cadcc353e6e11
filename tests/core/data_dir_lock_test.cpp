/*
 * Checks that core::DataDirLock lets one holder at a time have a data folder. Acquire returns
 * either a lock object or an error text, and the lock lasts as long as the object does.
 */
#include "core/data_dir_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// flock belongs to the open file, so a second Acquire in this process
// conflicts just as another process would.
TEST(DataDirLock, ASecondHolderIsRefusedNamingTheFirstAndTheLockGoesWithIt) {
    test_support::TempDir tmp;
    // Lets the test decide when the lock ends. The lock is moved in here from a result that dies
    // with the block, so it must survive the move, and reset() then releases it.
    std::optional<core::DataDirLock> first;
    {
        auto held = core::DataDirLock::Acquire(tmp.path());
        ASSERT_TRUE(held.ok()) << held.error();
        first.emplace(std::move(*held));
    }
    auto second = core::DataDirLock::Acquire(tmp.path());
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().find("process " + std::to_string(::getpid())), std::string::npos)
        << second.error();
    EXPECT_NE(second.error().find(tmp.path().string()), std::string::npos) << second.error();
    first.reset();
    auto third = core::DataDirLock::Acquire(tmp.path());
    EXPECT_TRUE(third.ok()) << third.error();
}

TEST(DataDirLock, ALinkAtTheLockFileIsNotFollowed) {
    test_support::TempDir tmp;
    const fs::path outside = tmp.path() / "outside.txt";
    std::ofstream(outside) << "precious";
    const fs::path folder = tmp.path() / "data";
    fs::create_directory(folder);
    fs::create_symlink(outside, folder / core::kLockFileName);
    auto lock = core::DataDirLock::Acquire(folder);
    EXPECT_FALSE(lock.ok());
    // The refused attempt must not have truncated or written the file behind the link.
    std::ifstream f(outside);
    std::string text;
    f >> text;
    EXPECT_EQ(text, "precious");
}

}  // namespace
