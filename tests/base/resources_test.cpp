// Resource paths name files under the assets root and never outside it.
#include "base/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/temp_dir.h"

namespace {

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
    auto text = base::resources::ReadFile(dir_.path() / "nothing.json");
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().find("nothing.json"), std::string::npos) << text.error();
}

}  // namespace
