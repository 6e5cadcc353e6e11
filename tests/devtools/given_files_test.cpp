// Every file the game and the tools are given, through the executables:
// a device or a FIFO is refused at once with a message naming it (each once
// read /dev/zero until memory ran out or waited forever on a FIFO).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct FileRunOutcome {
    int code = -1;
    std::string text;
};

FileRunOutcome RunCommand(const std::string& command, const fs::path& dir) {
    const fs::path out = dir / "out.txt";
    // `timeout`: a read that blocks fails the test instead of hanging it.
    const int status =
        std::system(("timeout 20 " + command + " > '" + out.string() + "' 2>&1").c_str());
    std::ifstream in(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(GivenFiles, DevicesAndFifosAreRefusedAtOnceNamingTheFile) {
    const fs::path bin = fs::path(WATERSORT_BINARY_DIR) / "app";
    if (!fs::exists(bin / "watersort") || !fs::exists(bin / "watersort-tools"))
        GTEST_SKIP() << "build watersort and watersort-tools first";
    test_support::TempDir dir;
    const fs::path fifo = dir.path() / "pipe", script = dir.path() / "s.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(script) << "dump\n";
    const std::string game = (bin / "watersort").string() + " --headless --data-dir '" +
                             (dir.path() / "data").string() + "' ";
    const std::string tools = (bin / "watersort-tools").string() + " ";
    for (const std::string& file : {std::string("/dev/zero"), fifo.string()}) {
        struct Case {
            std::string command;
            int code;
            std::string says;
        };
        const Case cases[] = {
            {game + "--script " + file, 1, "--script: " + file},
            {game + "--script '" + script.string() + "' --level-file " + file, 1,
             "--level-file: " + file},
            {game + "--script '" + script.string() + "' --ads-sim " + file, 1,
             "--ads-sim: " + file},
            {tools + "replay " + file + " --moves 1->2", 1, "replay: " + file},
            {tools + "ads simulate --config " + file, 2, file},  // its refusals are all exit 2
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command);
            const FileRunOutcome o = RunCommand(c.command, dir.path());
            EXPECT_EQ(o.code, c.code) << o.text;
            EXPECT_NE(o.text.find(c.says + " is not a regular file"), std::string::npos) << o.text;
        }
    }
}

}  // namespace
