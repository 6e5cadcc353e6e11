// The generate tool, run as the developer runs it: the bounds of its count
// and where its charts may go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "tools/pack_chart.h"

namespace {

namespace fs = std::filesystem;

struct Output {
    int code = -1;
    std::string out;
};

const std::string& ToolPath() {
    static const std::string path = std::string(WATERSORT_BINARY_DIR) + "/app/watersort-tools";
    return path;
}

Output RunTool(const std::string& args) {
    Output o;
    // `timeout`: a count that loops forever fails the test instead of hanging it.
    FILE* p = popen(("timeout 20 " + ToolPath() + " " + args + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return o;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        o.out.append(buf, n);
    const int status = pclose(p);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

class GenerateTool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(ToolPath()))
            GTEST_SKIP() << "watersort-tools is not built";
    }
    std::string Out() const { return (dir.path() / "pack").string(); }
    test_support::TempDir dir;
};

}  // namespace

// Packs of ten or fewer once looped forever on the chart's level axis.
TEST_F(GenerateTool, SmallPacksEndWithBothCharts) {
    for (int count : {1, 2, 5, 10, 11}) {
        SCOPED_TRACE(count);
        const Output o = RunTool("generate --out " + Out() + " --count " + std::to_string(count));
        ASSERT_EQ(o.code, 0) << o.out;
        EXPECT_TRUE(fs::exists(dir.path() / "pack" / ("Lv_" + std::to_string(count) + ".json")));
        EXPECT_TRUE(fs::exists(dir.path() / "pack" / "pack.svg"));
        EXPECT_TRUE(fs::exists(dir.path() / "pack" / "pack_start.svg"));
    }
}

TEST_F(GenerateTool, CountOutsideItsBoundsIsRefusedInPlainWords) {
    for (const char* count : {"0", "-3", "100001", "2147483647", "abc"}) {
        SCOPED_TRACE(count);
        const Output o = RunTool("generate --out " + Out() + " --count " + count);
        EXPECT_EQ(o.code, 2) << o.out;
        EXPECT_NE(o.out.find("the count is a whole number of levels from 1 to 100000, not " +
                             std::string(count)),
                  std::string::npos)
            << o.out;
        EXPECT_FALSE(fs::exists(dir.path() / "pack"));
    }
}

TEST_F(GenerateTool, ChartThatCannotBeWrittenIsAnErrorAndNothingBesideIt) {
    fs::create_directories(dir.path() / "charts");
    struct Case {
        std::string chart;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {(dir.path() / "charts").string(), 2, "is a folder"},
        {(dir.path() / "charts").string() + "/", 2, "is a folder"},
        {"/dev/full", 2, "is not a plain file"},
        {"/dev/null", 2, "is not a plain file"},
        {(dir.path() / "missing" / "c.svg").string(), 1, "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart);
        const Output o = RunTool("generate --out " + Out() + " --count 2 --chart " + c.chart);
        EXPECT_EQ(o.code, c.code) << o.out;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("wrote"), std::string::npos) << o.out;
    }
    // A FIFO where the _start chart goes would have blocked the write.
    ASSERT_EQ(::mkfifo((dir.path() / "f_start.svg").c_str(), 0600), 0);
    const Output fifo = RunTool("generate --out " + Out() + " --count 2 --chart " +
                                (dir.path() / "f.svg").string());
    EXPECT_EQ(fifo.code, 2) << fifo.out;
    EXPECT_NE(fifo.out.find("f_start.svg is not a plain file"), std::string::npos) << fifo.out;
    EXPECT_FALSE(fs::exists(dir.path() / "charts_start"));
    EXPECT_FALSE(fs::exists("/dev/full_start"));
    EXPECT_FALSE(fs::exists("/dev/null_start"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "charts"));
}

TEST_F(GenerateTool, ChartNamedInAFolderGetsItsStartBesideIt) {
    const fs::path chart = dir.path() / "c.svg";
    const Output o = RunTool("generate --out " + Out() + " --count 3 --chart " + chart.string());
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(fs::exists(chart));
    EXPECT_TRUE(fs::exists(dir.path() / "c_start.svg"));
}
