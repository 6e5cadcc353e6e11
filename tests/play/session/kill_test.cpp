// The game killed at random moments: the headless game plays level after
// level on a SQLite store and is SIGKILLed at a random time, again and again.
// After each kill the store must open with nothing moved aside, its records
// must read, no level number may go back and the progress keys must agree;
// a whole run wins its levels, a killed one keeps every win its log shows,
// and most kills land while the script plays. WATERSORT_KILLS sets the
// number of kills (`make killtest` runs 40), WATERSORT_KILL_SEED the seed
// (printed by every run).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "core/data_dir.h"
#include "core/sqlite_settings_store.h"
#include "level/pour_rule.h"
#include "level/struct_level.h"
#include "play/model/pour_steps.h"
#include "play/session/map_chil.h"
#include "profile/data_constant.h"
#include "profile/data_user.h"
#include "profile/settings_keys.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Waits long enough for any pour, the win screen and a level start.
constexpr const char* kPourWait = "wait 2.5\n";
constexpr const char* kWinWait = "wait 4\nnext\nwait 1\n";

void TapPair(std::string& script, int from, int to) {
    script += "tap " + std::to_string(from) + "\ntap " + std::to_string(to) + "\n" + kPourWait;
}

// The taps that win `lv` in play, worked out on the board as play shows it:
// each stored move is repeated while it moves less than on the true colours
// (hidden layers come to light one pour at a time), and a tube left with a
// hidden layer under its own colour is emptied into an empty tube.
std::string WinScript(const StructLevel& lv) {
    std::vector<level::Tube> truth = level::TubesOf(lv);
    std::vector<level::Tube> shown = level::BoardFromLevel(lv);
    const int capacity = level::CapacityOf(lv);
    auto moves = level::ParseMoves(lv.step.value_or(""));
    std::string script;
    if (!moves)
        return script;
    auto pour = [&](int s, int t) {
        const int amount = level::PourAmount(shown[s], shown[t]);
        level::ApplyPour(shown[s], shown[t], amount);
        gameplay::RevealHighestHidden(shown[s], s, lv);
        TapPair(script, s, t);
        return amount;
    };
    for (const level::Move& m : *moves) {
        const level::Tube before = truth[m.to - 1];
        if (!level::ApplyMove(truth, capacity, m))
            return script;
        const int carried = level::FreeRoom(before) - level::FreeRoom(truth[m.to - 1]);
        for (int moved = 0; moved < carried;) {
            const int n = pour(m.from - 1, m.to - 1);
            if (n == 0)
                return script;
            moved += n;
        }
    }
    for (size_t t = 0; t < shown.size(); ++t) {
        if (std::find(shown[t].begin(), shown[t].end(), kHiddenLayer) == shown[t].end())
            continue;
        size_t e = 0;
        while (e < shown.size() && !level::IsEmptyTube(shown[e]))
            ++e;
        while (e < shown.size() && !level::IsEmptyTube(shown[t]) &&
               pour(static_cast<int>(t), static_cast<int>(e)) > 0) {
        }
    }
    return script + kWinWait;
}

struct Progress {
    int current = 0;
    int highest = 0;
    size_t records = 0;
};

// Opens the store as the game does and reads what the checks need; any
// failure is a test failure naming the kill.
Progress ReadStore(const fs::path& dataDir, int kill) {
    Progress p;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("unreadable"), std::string::npos)
            << "after kill " << kill << " the store was moved aside: " << name;
    }
    auto store = core::OpenSqliteSettingsStore(dataDir / core::kSettingsFileName);
    if (!store) {
        ADD_FAILURE() << "after kill " << kill << " the store does not open: " << store.error();
        return p;
    }
    core::ISettingsStore& s = **store;
    p.current = s.GetInt(meta::settings::KeyOf(meta::settings::kCurrentLevel), 0);
    p.highest = s.GetInt(meta::settings::KeyOf(meta::settings::kHighestLevel), 0);
    const std::string records =
        s.GetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), "");
    if (!records.empty()) {
        auto read = base::ParseRecord<DataLevelUse>(records);
        EXPECT_TRUE(read.ok()) << "after kill " << kill << " the level records do not read";
        if (read)
            p.records = read->mapChils.size();
    }
    const std::string profile = s.GetString(std::string(meta::settings::kDatabaseKey), "");
    if (!profile.empty()) {
        EXPECT_TRUE(base::ParseRecord<DataUser>(profile).ok())
            << "after kill " << kill << " the profile does not read";
    }
    const std::string resume =
        s.GetString(meta::settings::KeyOf(meta::settings::kCurrentLevelSave), "");
    if (!resume.empty()) {
        EXPECT_TRUE(base::ParseRecord<base::Json>(resume).ok())
            << "after kill " << kill << " the resume record does not read";
    }
    return p;
}

// The note `next` leaves on stderr when no win screen is up: a level's start.
constexpr const char* kMark = "next: the win screen is not shown";

bool LogShows(const fs::path& log, const char* text) {
    std::ifstream in(log);
    const std::string sofar(std::istreambuf_iterator<char>(in), {});
    return sofar.find(text) != std::string::npos;
}

// Starts the game on `script`; its output goes to `log`.
pid_t StartGame(const fs::path& exe, const fs::path& script, const fs::path& dataDir,
                const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string e = exe.string(), sc = script.string(), dd = dataDir.string();
    std::vector<char*> argv = {const_cast<char*>(e.c_str()),
                               const_cast<char*>("--headless"),
                               const_cast<char*>("--script"),
                               const_cast<char*>(sc.c_str()),
                               const_cast<char*>("--data-dir"),
                               const_cast<char*>(dd.c_str()),
                               nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, e.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(KillTest, EveryKillLeavesAStoreThatOpensWithProgressKept) {
    const fs::path exe = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!fs::exists(exe))
        GTEST_SKIP() << "build the watersort target first";
    const char* env = std::getenv("WATERSORT_KILLS");
    const int kills = env != nullptr ? std::atoi(env) : 8;
    constexpr int kLevelsPerRun = 4;
    test_support::TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path script = dir.path() / "play.txt";
    const fs::path log = dir.path() / "game.log";
    fs::create_directories(data);
    // The seed is printed, and WATERSORT_KILL_SEED repeats a run that failed.
    const char* seedEnv = std::getenv("WATERSORT_KILL_SEED");
    const uint32_t seed = seedEnv != nullptr
                              ? static_cast<uint32_t>(std::strtoul(seedEnv, nullptr, 10))
                              : std::random_device{}();
    std::printf("kill test: seed %u (WATERSORT_KILL_SEED=%u repeats it)\n", seed, seed);
    SCOPED_TRACE(::testing::Message() << "WATERSORT_KILL_SEED=" << seed);
    std::mt19937 random(seed);
    // The extra-tube guide's mask takes every tap on its level until its
    // button is pressed: without the press every later run stood still there.
    const int guideLevel = DataConstant::Load().levelTutorialTube;
    Progress last;
    int landed = 0, finished = 0, movedWhileKilled = 0;
    double runSeconds = 0;   // the shortest whole run seen (the first is never killed)
    double bootSeconds = 0;  // the first run's start-up, until its first mark
    for (int run = 0; landed < kills && run < kills * 4; ++run) {
        const int first = std::max(1, last.current);
        std::string text;
        for (int n = first; n < first + kLevelsPerRun; ++n) {
            auto lv = level::LoadPackedLevel(n);
            ASSERT_TRUE(lv.ok()) << lv.error();
            // A mark on the log at each level's start: `next` with no win
            // screen up is a note on stderr, which is unbuffered, so a kill
            // leaves every mark reached (stdout's buffer dies with it).
            text += "next\n";
            // Once passed, the press is a note on stderr and the script goes on.
            if (n == guideLevel)
                text += "wait 1\npress trsBtn\nwait 1\n";
            text += WinScript(*lv);
        }
        std::ofstream(script) << text;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = StartGame(exe, script, data, log);
        ASSERT_GT(pid, 0) << "cannot start " << exe;
        if (run > 0) {
            // Three kills in four fall in play, timed from the script's first
            // mark, so a start-up slowed by a loaded machine does not move
            // them; the fourth falls in the last half of the start-up.
            if (landed % 4 == 3) {
                std::uniform_real_distribution<double> at(bootSeconds / 2, bootSeconds);
                std::this_thread::sleep_for(std::chrono::duration<double>(at(random)));
            } else {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!LogShows(log, kMark) && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                std::uniform_real_distribution<double> at(0, std::max(0.0, runSeconds - bootSeconds));
                std::this_thread::sleep_for(std::chrono::duration<double>(at(random)));
            }
            kill(pid, SIGKILL);
        }
        int status = 0;
        if (run == 0) {
            // When the script begins: its first mark shows in the log.
            while (waitpid(pid, &status, WNOHANG) == 0) {
                std::ifstream in(log);
                const std::string sofar(std::istreambuf_iterator<char>(in), {});
                if (bootSeconds == 0 && sofar.find("next: the win screen") != std::string::npos)
                    bootSeconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else {
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        std::string out;
        {
            std::ifstream in(log);
            out.assign(std::istreambuf_iterator<char>(in), {});
        }
        int marks = 0;  // levels of this run begun before the kill
        for (size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + 1))
            ++marks;
        if (killed) {
            ++landed;
        } else {
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            runSeconds = run == 0 ? took : std::min(runSeconds, took);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "run " << run << " ended badly:\n"
                << out;
            ++finished;
        }
        const Progress now = ReadStore(data, landed);
        EXPECT_GE(now.current, last.current) << "kill " << landed << ": current_level1 went back";
        EXPECT_GE(now.highest, last.highest) << "kill " << landed << ": highest_level went back";
        EXPECT_GE(now.records, last.records) << "kill " << landed << ": level records were lost";
        EXPECT_EQ(now.current, now.highest) << "kill " << landed << ": the progress keys disagree";
        // A whole run wins all its levels; a killed one shows whether the
        // kill hit a game that was moving on.
        if (!killed) {
            EXPECT_EQ(now.highest, first + kLevelsPerRun)
                << "run " << run << " did not win its levels:\n"
                << out;
        } else if (marks > 0) {
            // Every level whose successor's mark was reached was won and stored.
            ++movedWhileKilled;
            EXPECT_GE(now.highest, first + marks - 1)
                << "kill " << landed << " in level " << first + marks - 1 << " of run " << run
                << ": a win before it was lost, or the run stood still:\n"
                << out;
        }
        last = now;
        if (::testing::Test::HasFailure())
            break;
    }
    std::printf(
        "kill test: %d kills survived (%d while the script played), %d runs finished, game at "
        "level %d\n",
        landed, movedWhileKilled, finished, last.highest);
    EXPECT_EQ(landed, kills);
    // Kills fall at random over a run's length: most must land in play,
    // not in the start-up before the script.
    EXPECT_GE(movedWhileKilled * 2, landed) << "most kills hit the game before it played";
    EXPECT_GT(last.highest, 1) << "the game never won a level";
}

}  // namespace
