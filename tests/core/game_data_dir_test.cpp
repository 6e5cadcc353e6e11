// The game executable refuses to start without a usable data folder, with
// one line that names it, and starts with one.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(GameStart, DataFolderDecidesWhetherTheGameStarts) {
    const fs::path game = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!fs::exists(game))
        GTEST_SKIP() << game << " is not built";
    test_support::TempDir tmp;
    const fs::path blocker = tmp.path() / "blocker";
    std::ofstream(blocker) << "a file, not a folder";
    const fs::path err = tmp.path() / "err.txt";
    // An empty headless script: the game starts and ends without needing a display.
    const fs::path script = tmp.path() / "empty.txt";
    std::ofstream(script) << "";

    auto run = [&](const fs::path& dataDir) {
        const std::string cmd = game.string() + " --headless --script '" + script.string() +
                                "' --data-dir '" + dataDir.string() + "' >/dev/null 2>'" +
                                err.string() + "'";
        const int status = std::system(cmd.c_str());
        std::ifstream f(err);
        std::stringstream s;
        s << f.rdbuf();
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str());
    };

    const auto [badCode, badErr] = run(blocker / "data");
    EXPECT_NE(badCode, 0);
    EXPECT_NE(badErr.find((blocker / "data").string()), std::string::npos) << badErr;
    EXPECT_EQ(std::count(badErr.begin(), badErr.end(), '\n'), 1) << badErr;

    const auto [okCode, okErr] = run(tmp.path() / "data");
    EXPECT_EQ(okCode, 0) << okErr;
    EXPECT_TRUE(fs::exists(tmp.path() / "data" / "settings.db"));
}

}  // namespace
