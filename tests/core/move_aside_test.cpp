#include "core/move_aside.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MoveAsideUnreadable, TakesTheJournalsAlongAndNeverReusesAName) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / "store.db";
    std::vector<fs::path> moved;
    for (int round = 0; round < 2; ++round) {
        std::ofstream(db) << "db" << round;
        std::ofstream(db.string() + "-wal") << "wal" << round;
        std::ofstream(db.string() + "-shm") << "shm";
        auto target = core::MoveAsideUnreadable(db, "test database");
        ASSERT_TRUE(target.ok()) << target.error();
        moved.push_back(*target);
        EXPECT_FALSE(fs::exists(db));
        EXPECT_FALSE(fs::exists(db.string() + "-wal"));
        EXPECT_EQ(Read(*target), "db" + std::to_string(round));
        EXPECT_EQ(Read(target->string() + "-wal"), "wal" + std::to_string(round));
    }
    // Within the same second: the second one gets its own name.
    EXPECT_NE(moved[0], moved[1]);
    EXPECT_NE(moved[0].filename().string().find(".unreadable-"), std::string::npos);
}

// A name the file system refuses (here: too long once the suffix is added)
// is an error naming the file, not an exception out of the store's open.
TEST(MoveAsideUnreadable, AFileSystemRefusalIsAnErrorNotAnException) {
    test_support::TempDir dir;
    const fs::path db = dir.path() / (std::string(230, 'd') + ".db");
    std::ofstream(db) << "not a database";
    base::Result<fs::path> target = base::MakeError("not run");
    EXPECT_NO_THROW(target = core::MoveAsideUnreadable(db, "test database"));
    ASSERT_FALSE(target.ok());
    EXPECT_NE(target.error().find("cannot move the unreadable test database"), std::string::npos)
        << target.error();
    EXPECT_TRUE(fs::exists(db));  // left where it was
}

}  // namespace
