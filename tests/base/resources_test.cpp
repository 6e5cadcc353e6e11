// Resource paths name files under the assets root and never outside it.
#include "base/resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Gives each test a root with one level file in it, and secret.json beside that root, where an
// escaping path would find it. The assets root is global state, so it is saved first and put back
// afterwards.
class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = base::resources::Root();
        std::filesystem::create_directories(dir_.path() / "root" / "level");
        std::ofstream(dir_.path() / "root" / "level" / "Lv_1.json") << "{}";
        std::ofstream(dir_.path() / "secret.json") << "outside";
        base::resources::SetRoot(dir_.path() / "root");
    }
    void TearDown() override { base::resources::SetRoot(saved_); }
    test_support::TempDir dir_;
    std::filesystem::path saved_;
};

TEST_F(ResourcesTest, NamesFilesUnderTheRootWithOrWithoutExtension) {
    auto text = base::resources::LoadText("level/Lv_1");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, "{}");
    EXPECT_FALSE(base::resources::Locate("level/Lv_1.json").empty());
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheRoot) {
    // The secret file really exists where each path leads, so a refusal cannot come from a missing
    // file. The second path goes down one folder and up two; the third is absolute.
    const std::vector<std::string> paths = {"../secret", "level/../../secret",
                                            (dir_.path() / "secret").string()};
    for (const std::string& path : paths) {
        EXPECT_TRUE(base::resources::Locate(path).empty()) << path;
        auto text = base::resources::LoadText(path);
        ASSERT_FALSE(text.ok()) << path;
        EXPECT_NE(text.error().find("no resource"), std::string::npos) << text.error();
    }
}

TEST_F(ResourcesTest, AMissingFileIsAnErrorNamingIt) {
    // ReadFile takes a full path as it stands, here one outside the root. Staying inside the root
    // is the business of Locate and LoadText.
    auto text = base::resources::ReadFile(dir_.path() / "nothing.json");
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().find("nothing.json"), std::string::npos) << text.error();
}

// What is not a regular file is refused at once: /dev/zero once read until
// memory ran out, a FIFO with no writer blocked forever.
TEST_F(ResourcesTest, OnlyRegularFilesAreReadAndRefusalsNameWhatTheyAre) {
    const auto fifo = dir_.path() / "pipe";
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        const char* says;
    };
    const Case cases[] = {
        {"/dev/zero", "is not a regular file"},   {"/dev/urandom", "is not a regular file"},
        {"/dev/null", "is not a regular file"},   {fifo, "is not a regular file"},
        {dir_.path(), "is a folder, not a file"}, {dir_.path() / "nothing.json", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        auto text = base::resources::ReadFile(c.file);
        ASSERT_FALSE(text.ok());
        EXPECT_NE(text.error().find(c.says), std::string::npos) << text.error();
        EXPECT_NE(text.error().find(c.file.filename().string()), std::string::npos) << text.error();
    }
}

TEST_F(ResourcesTest, AFileOverTheCapIsRefusedNamingTheCap) {
    const auto file = dir_.path() / "big.json";
    std::ofstream(file) << std::string(4096, 'x');
    // The cap is inclusive: 4096 bytes pass a cap of 4096 and fail one of 4095.
    auto exact = base::resources::ReadFile(file, 4096);
    ASSERT_TRUE(exact.ok()) << exact.error();
    EXPECT_EQ(exact->size(), 4096u);
    auto over = base::resources::ReadFile(file, 4095);
    ASSERT_FALSE(over.ok());
    EXPECT_NE(over.error().find("is larger than 4095 bytes"), std::string::npos) << over.error();
    // The default cap, on a sparse file that costs no disk.
    std::filesystem::resize_file(file, base::resources::kMaxInputBytes + 1);
    // A single byte past kMaxInputBytes is enough for a refusal. This cap is reported in MiB,
    // where 4095 was reported in bytes.
    auto huge = base::resources::ReadFile(file);
    ASSERT_FALSE(huge.ok());
    EXPECT_NE(huge.error().find("is larger than 16 MiB"), std::string::npos) << huge.error();
}

}  // namespace
