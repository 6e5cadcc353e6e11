// The solve tool, run as the developer runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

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
    FILE* p = popen((ToolPath() + " " + args + " 2>&1").c_str(), "r");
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

void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

class SolverTools : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(ToolPath()))
            GTEST_SKIP() << "watersort-tools is not built";
        Write(
            dir.path() / "Lv_1.json",
            R"({"data":[{"stick":[1,1,2,2]},{"stick":[2,2,1,1]},{"stick":[0,0,0,0]},{"stick":[0,0,0,0]}]})");
        Write(dir.path() / "Lv_10.json", R"({"data":[{"stick":[1,2,1]},{"stick":[2,1,2,1]}]})");
        Write(dir.path() / "Lv_2.json", R"({"data":[{"stick":[5,5]},{"stick":[0,0]}]})");
    }
    test_support::TempDir dir;
};

}  // namespace

TEST_F(SolverTools, SolveWritesOneRecordPerLevelInFolderOrder) {
    const Output o = RunTool("solve --json --threads 2 " + dir.path().string());
    EXPECT_EQ(o.code, 0);
    const std::string d = dir.path().string();
    EXPECT_EQ(
        o.out,
        R"({"file":")" + d +
            R"(/Lv_1.json","outcome":"solved","nodesGenerated":7,"optimalMoves":3,"step":"  \n2->3  1->2  1->3  "})"
            "\n"
            R"({"file":")" +
            d +
            R"(/Lv_2.json","outcome":"already solved","nodesGenerated":1,"optimalMoves":0,"step":null})"
            "\n"
            R"({"file":")" +
            d +
            R"(/Lv_10.json","outcome":"refused","nodesGenerated":0,"optimalMoves":0,"step":null,"reason":"tube 2 has 4 slots, tube 1 has 3"})"
            "\n");
}

TEST_F(SolverTools, SolvePrintsTheSolverLinesPerLevel) {
    const Output o = RunTool("solve " + (dir.path() / "Lv_1.json").string());
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out,
              (dir.path() / "Lv_1.json").string() +
                  ":\n7 nodes generated\nOptimal solution in 3 moves\n  \n2->3  1->2  1->3  \n");
}

TEST_F(SolverTools, SolveRefusesUnusableInputNamingIt) {
    Write(dir.path() / "broken.json", "{ not json");
    Output o = RunTool("solve " + dir.path().string());
    EXPECT_EQ(o.code, 2);
    const std::string broken = (dir.path() / "broken.json").string();
    EXPECT_NE(o.out.find("not a level record: " + broken + ": "), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find(broken, o.out.find(broken) + 1), std::string::npos) << "named once";
    EXPECT_EQ(o.out.find("nodes generated"), std::string::npos) << "nothing is solved";
    o = RunTool("solve " + (dir.path() / "missing.json").string());
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.out.find("missing.json: no such file or folder"), std::string::npos) << o.out;
}
