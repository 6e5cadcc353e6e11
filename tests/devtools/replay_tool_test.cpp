// watersort-tools replay: pours by the rules of play, through the executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/test_support.h"

namespace {

struct Outcome {
    int code = 0;
    std::string text;
};

Outcome Replay(const std::string& level, const std::string& moves, const std::string& flags = "") {
    const auto exe = std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort-tools";
    test_support::TempDir dir;
    const auto out = dir.path() / "out.txt";
    // `timeout`: an input that blocks fails the test instead of hanging it.
    const std::string cmd = "timeout 20 " + exe.string() + " replay " + level + " --moves \"" +
                            moves + "\" " + flags + " > " + out.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(out);
    return {WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {})};
}

std::string LastLine(const std::string& text) {
    const size_t end = text.empty() || text.back() != '\n' ? text.size() : text.size() - 1;
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1));
}

TEST(ReplayTool, PrintsEachBoardAndTheResult) {
    if (!std::filesystem::exists(std::filesystem::path(WATERSORT_BINARY_DIR) / "app" /
                                 "watersort-tools"))
        GTEST_SKIP() << "build the watersort-tools target first";
    const std::string level = test_support::TestData("play/levels/two_colours.json").string();
    struct Case {
        const char* moves;
        int code;
        const char* expected;
    };
    const Case cases[] = {
        {"1->3 2->3 1->2 4->2", 0, "4 4->2: [0,0,0,0] [1,1,1,1] [2,2,2,2] [0,0,0,0]\nwon\n"},
        {"1->3", 0, "1 1->3: [1,0,0,0] [1,1,2,0] [2,2,2,0] [1,0,0,0]\nnot won\n"},
        {"1->3 2->1", 2, "move 2 (2->1) is not allowed: top colours differ"},
        {"1->3 2->3 3->1", 2, "move 3 (3->1) is not allowed: source tube is finished"},
        {"1->9", 2, "move 1 (1->9) is not allowed: tube number out of range 1..4"},
        {"1-3", 2, "--moves"},
    };
    for (const Case& c : cases) {
        Outcome o = Replay(level, c.moves);
        EXPECT_EQ(o.code, c.code) << c.moves << "\n" << o.text;
        EXPECT_NE(o.text.find(c.expected), std::string::npos) << c.moves << "\n" << o.text;
    }
}

TEST(ReplayTool, RevealsHiddenLayersAsPlayDoes) {
    test_support::TempDir dir;
    const auto file = dir.path() / "hidden.json";
    std::ofstream(file) << R"({"typeLevel":1,"data":[{"stick":[3,5,7,2]},{"stick":[0,0,0,0]}]})";
    Outcome o = Replay(file.string(), "1->2");
    EXPECT_EQ(o.code, 0) << o.text;
    EXPECT_NE(o.text.find("start: [100,100,100,2] [0,0,0,0]"), std::string::npos) << o.text;
    EXPECT_NE(o.text.find("1 1->2: [100,100,7,0] [2,0,0,0]"), std::string::npos) << o.text;
}

TEST(ReplayTool, RefusesLevelsPlayRefuses) {
    test_support::TempDir dir;
    struct Case {
        const char* level;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"data":[{"stick":[1,1,2,2]},{"stick":[2,2,1,1]},{"stick":[0,0]}]})",
         "tube 3 has 2 slots, tube 1 has 4"},
        {R"({"data":[{"stick":[1,0,1,0]},{"stick":[0,0,0,0]}]})",
         "tube 1 has an empty slot below a layer (slot 2)"},
        {R"({"data":[{"stick":[0,0]},{"stick":[0,0]}]})", "it holds no liquid"},
    };
    for (const Case& c : cases) {
        const auto file = dir.path() / "bad.json";
        std::ofstream(file) << c.level;
        Outcome o = Replay(file.string(), "1->2");
        EXPECT_EQ(o.code, 1) << o.text;
        EXPECT_NE(o.text.find(c.reason), std::string::npos) << o.text;
        EXPECT_EQ(o.text.find("won"), std::string::npos) << o.text;
    }
}

}  // namespace

TEST(ReplayTool, TrueColoursReplayASolverSolutionOfAHiddenLevel) {
    test_support::TempDir dir;
    const auto file = dir.path() / "hidden.json";
    // True colours [1,2,2] and [2,1,1]: the solver pours both runs of two at once;
    // on the hidden board the first pour moves only the one visible layer.
    std::ofstream(file)
        << R"({"typeLevel":1,"data":[{"stick":[1,2,2]},{"stick":[2,1,1]},{"stick":[0,0,0]}]})";
    const char* solution = "1->3 2->1 2->3";
    Outcome play = Replay(file.string(), solution);
    EXPECT_EQ(play.code, 2) << play.text;
    Outcome solver = Replay(file.string(), solution, "--true-colours");
    EXPECT_EQ(solver.code, 0) << solver.text;
    EXPECT_NE(solver.text.find("start: [1,2,2] [2,1,1] [0,0,0]"), std::string::npos) << solver.text;
    // The whole last line: "not won" holds "won" too.
    EXPECT_EQ(LastLine(solver.text), "won") << solver.text;
    EXPECT_EQ(LastLine(Replay(file.string(), "1->3", "--true-colours").text), "not won");
}

// /dev/zero once read until memory ran out, a FIFO with no writer blocked.
TEST(ReplayTool, RefusesWhatIsNotARegularFileAtOnce) {
    test_support::TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file :
         {std::string("/dev/zero"), std::string("/dev/urandom"), fifo.string()}) {
        Outcome o = Replay(file, "1->2");
        EXPECT_EQ(o.code, 1) << file << "\n" << o.text;
        EXPECT_NE(o.text.find(file + " is not a regular file"), std::string::npos) << o.text;
    }
}
