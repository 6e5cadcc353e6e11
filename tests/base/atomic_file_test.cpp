/*
 * Checks that a file written through base::WriteFileAtomic or base::AtomicFile is either replaced
 * whole or left as it was. The tests work in a temporary folder and judge the outcome by the
 * target's bytes and by the number of entries left beside it. They cover a write dropped before
 * its commit, links in the way and targets that cannot be written. A last table covers clamped
 * integer addition.
 */
#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "base/saturate.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode and a whole-buffer copy keep zero bytes. A file that cannot be opened gives an empty
// string.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t Entries(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

TEST(AtomicFile, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    test_support::TempDir tmp;
    const fs::path file = tmp.path() / "out.json";
    ASSERT_TRUE(base::WriteFileAtomic(file, "first").ok());
    // The explicit length of 6 keeps the zero byte and the two letters after it; built from the
    // plain literal, the string would end at "sec".
    ASSERT_TRUE(base::WriteFileAtomic(file, std::string("sec\0nd", 6)).ok());
    EXPECT_EQ(Slurp(file), std::string("sec\0nd", 6));
    EXPECT_EQ(Entries(tmp.path()), 1u);
    {
        // Dropped without a commit: the target keeps its content, the temporary goes.
        auto f = base::AtomicFile::Create(file);
        ASSERT_TRUE(f.ok()) << f.error();
        ASSERT_TRUE(f->Write("never committed").ok());
    }
    EXPECT_EQ(Slurp(file), std::string("sec\0nd", 6));
    EXPECT_EQ(Entries(tmp.path()), 1u);
}

// A link at the target's name or at the old fixed temporary name (the
// "remote_config.json.tmp" case) must never carry the write outside.
TEST(AtomicFile, ALinkInTheWayIsReplacedNeverFollowed) {
    test_support::TempDir tmp;
    const fs::path outside = tmp.path() / "outside.txt";
    std::ofstream(outside) << "precious";
    const fs::path folder = tmp.path() / "data";
    fs::create_directory(folder);
    const fs::path file = folder / "remote_config.json";
    fs::create_symlink(outside, folder / "remote_config.json.tmp");
    fs::create_symlink(outside, file);
    ASSERT_TRUE(base::WriteFileAtomic(file, "new").ok());
    EXPECT_EQ(Slurp(outside), "precious");
    // Content alone would not prove the replacement, since a write through the link would also
    // read back as "new".
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(Slurp(file), "new");
}

TEST(AtomicFile, AnUnwritableTargetIsAnErrorNamingIt) {
    test_support::TempDir tmp;
    const fs::path missing = tmp.path() / "no" / "such" / "x.json";
    const fs::path folder = tmp.path() / "folder";
    fs::create_directory(folder);
    // The two targets fail for different reasons: one lacks its parent folders, the other is
    // itself a folder.
    for (const fs::path& target : {missing, folder}) {
        auto r = base::WriteFileAtomic(target, "x");
        ASSERT_FALSE(r.ok()) << target;
        EXPECT_NE(r.error().find(target.string()), std::string::npos) << r.error();
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// The addend is 64 bits wide, so the sum may overflow even there: -3 plus the smallest int64 has
// no int64 result, and the clamp must still give kMin.
TEST(AddSaturated, StopsAtTheEndsOfTheRange) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t value;
        int64_t add;
        int32_t want;
    } const cases[] = {
        {5, 1, 6},           {kMax, 1, kMax},
        {kMax - 1, 1, kMax}, {0, std::numeric_limits<int64_t>::max(), kMax},
        {kMin, -1, kMin},    {-3, std::numeric_limits<int64_t>::min(), kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::AddSaturated(c.value, c.add), c.want) << c.value << " + " << c.add;
}

}  // namespace
