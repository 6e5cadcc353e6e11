// A claim survives a kill: the headless game wins a level with a full chest
// bar on a SQLite store, watches the claim-all ad and claims, and is
// SIGKILLed 0.1 s after the claim. The store then holds the gems and the item.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "core/data_dir.h"
#include "core/sqlite_settings_store.h"
#include "profile/data_user.h"
#include "profile/settings_keys.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the game runs
// with the environment of the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace ms = meta::settings;

// A file that can't be opened reads as an empty string, so the log can be polled before the game
// has written anything.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// SIGKILL can't be caught, so the game gets no chance to save on its way out: whatever the store
// holds afterwards was written by the claim or before it.
TEST(ClaimKill, AClaimIsOnDiskWhenTheGameIsKilledATenthOfASecondLater) {
    const fs::path exe = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!fs::exists(exe))
        GTEST_SKIP() << "build the watersort target first";
    test_support::TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    {
        // Three wins counted: the next one opens the chest.
        auto store = core::OpenSqliteSettingsStore(data / core::kSettingsFileName);
        // This store lives only inside the block, so it is gone before the game opens the same
        // file.
        ASSERT_TRUE(store.ok()) << store.error();
        DataUser profile;
        profile.currentLevelChest = 3;
        (*store)->SetString(std::string(ms::kProfile.key), base::WriteRecord(profile));
    }
    // Pouring tube 1 into tube 0 makes four of a kind, so the script's two taps win the level. The
    // temporary stream closes at the end of its statement, which puts the whole file on disk
    // before the spawn.
    const fs::path level = dir.path() / "level.json";
    std::ofstream(level)
        << R"({"typeLevel":0,"no":1,"data":[{"stick":[2,2,2,0]},{"stick":[2,0,0,0]}]})";
    const fs::path script = dir.path() / "claim.txt";
    // The marker line (a dump) comes right after the claim; the long waits
    // (quick in real time on a still board) keep the game running until the kill.
    std::string text =
        "tap 1\ntap 0\nwait 7\npress btnClaimAll\nwait 2\nad reward\nwait 1\n"
        "press btnClaim\ndump\n";
    for (int i = 0; i < 100; ++i)
        text += "wait 3600\n";
    std::ofstream(script) << text;
    const fs::path log = dir.path() / "game.log";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output becomes the log that the loop below polls for the dump.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Named strings, because argv keeps pointers into them that must stay valid until posix_spawn
    // returns.
    const std::string e = exe.string(), sc = script.string(), dd = data.string(),
                      lv = level.string();
    std::vector<char*> argv = {const_cast<char*>(e.c_str()),
                               const_cast<char*>("--headless"),
                               const_cast<char*>("--script"),
                               const_cast<char*>(sc.c_str()),
                               const_cast<char*>("--data-dir"),
                               const_cast<char*>(dd.c_str()),
                               const_cast<char*>("--level-file"),
                               const_cast<char*>(lv.c_str()),
                               nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, with 0 for success.
    ASSERT_EQ(posix_spawn(&pid, e.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // If the marker doesn't appear within 20 s the loop just ends, so the game is still killed and
    // reaped below instead of being left running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadAll(log).find("\"time\"") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the process is gone, so the store is opened below with no writer left. The
    // status then tells a kill from a game that ended by itself.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before the kill: " << ReadAll(log);

    auto store = core::OpenSqliteSettingsStore(data / core::kSettingsFileName);
    ASSERT_TRUE(store.ok()) << store.error();
    auto profile =
        base::ParseRecord<DataUser>((*store)->GetString(std::string(ms::kProfile.key), ""));
    ASSERT_TRUE(profile.ok());
    EXPECT_TRUE(profile->coin == 10 || profile->coin == 20) << profile->coin;
    EXPECT_EQ(profile->currentLevelChest, 0);
    // The defaults are the starting amounts, so a key that was not written counts as unchanged.
    // One undo gives 6 - 5 + 0 = 1, one extra tube 5 - 5 + 1 = 1.
    const int undo = (*store)->GetInt(std::string(ms::kAmountUndo.key), 5);
    const int tubes = (*store)->GetInt(std::string(ms::kAmountExtraTube.key), 0);
    EXPECT_EQ(undo - 5 + tubes, 1) << "the chest's one item, from the claim-all ad";
    // The profile keeps its own counts of the two items; they start at 2 each, so one item makes
    // 5.
    EXPECT_EQ(profile->itemRollBack + profile->itemAddStick, 5);
}

}  // namespace
