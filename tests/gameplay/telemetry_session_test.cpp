// The game's analytics as a developer sees them: headless runs of the
// executable against local servers, read back with `watersort-tools events`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Exes {
    fs::path game = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    fs::path tools = fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort-tools";
    bool ok() const { return fs::exists(game) && fs::exists(tools); }
};

std::pair<int, std::string> Shell(const std::string& cmd, const fs::path& out) {
    const int status = std::system((cmd + " > " + out.string() + " 2>&1").c_str());
    std::ifstream in(out);
    return {WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {})};
}

// Rows of kind "event" from `events list --json`.
std::vector<base::Json> Events(const Exes& exe, const fs::path& dir) {
    auto [code, text] =
        Shell(exe.tools.string() + " events list --json --data-dir " + (dir / "data").string(),
              dir / "list.txt");
    EXPECT_EQ(code, 0) << text;
    std::vector<base::Json> out;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        base::Json row = base::Json::parse(l, nullptr, false);
        EXPECT_FALSE(row.is_discarded()) << l;
        if (!row.is_discarded() && row["kind"] == "event")
            out.push_back(row);
    }
    return out;
}

TEST(TelemetrySession, APlayedLevelSendsItsStartAndWinWithTheirParameters) {
    Exes exe;
    if (!exe.ok())
        GTEST_SKIP() << "build watersort and watersort-tools first";
    test_support::LocalHttpServer server;
    test_support::TempDir dir;
    const fs::path script = dir.path() / "win.txt";
    // two_colours: four pours fill both colours.
    std::ofstream(script) << "tap 0\ntap 2\nwait 2\ntap 1\ntap 2\nwait 2\n"
                             "tap 0\ntap 1\nwait 2\ntap 3\ntap 1\nwait 4\n";
    const std::string level =
        (fs::path(WATERSORT_TEST_DATA) / "gameplay/levels/two_colours.json").string();
    auto [code, text] =
        Shell(exe.game.string() + " --headless --script " + script.string() + " --level-file " +
                  level + " --data-dir " + (dir.path() / "data").string() +
                  " --telemetry-endpoint " + server.url(),
              dir.path() / "game.txt");
    ASSERT_EQ(code, 0) << text;

    const auto events = Events(exe, dir.path());
    std::vector<std::string> got;
    for (const auto& e : events)
        got.push_back(e["name"].get<std::string>() + " " + e["params"].dump());
    const std::vector<std::string> expected = {
        R"(level_status {"level":"1","time_play":"0","action_type":"_start"})",
        R"(level_status {"level":"1","time_play":"1","action_type":"_end","result":"_win"})",
        R"(fs_win_1_level {})",
    };
    EXPECT_EQ(got, expected);
    const fs::path exported = dir.path() / "level_status.ndjson";
    std::tie(code, text) =
        Shell(exe.tools.string() + " events export " + exported.string() +
                  " --name level_status --data-dir " + (dir.path() / "data").string(),
              dir.path() / "export.txt");
    EXPECT_EQ(code, 0) << text;
    std::ifstream in(exported);
    int lines = 0;
    for (std::string l; std::getline(in, l);)
        lines += base::Json::parse(l)["name"] == "level_status";
    EXPECT_EQ(lines, 2);
    // As shipped the ids and the secret are empty: nothing is sent (the
    // service would answer 2xx and drop it); the rows wait in the outbox.
    EXPECT_TRUE(server.requests().empty());
}

TEST(TelemetrySession, LaunchMilestonesAreSentOncePerInstallationAcrossRestarts) {
    Exes exe;
    if (!exe.ok())
        GTEST_SKIP() << "build watersort and watersort-tools first";
    test_support::LocalHttpServer server(
        [](const test_support::RecordedRequest&, httplib::Response& res) {
            res.status = 200;
            res.set_content(R"({"state":"UPDATE","entries":{"levelUnlockAds":"3"}})",
                            "application/json");
        });
    test_support::TempDir dir;
    const fs::path script = dir.path() / "idle.txt";
    std::ofstream(script) << "wait 1\n";
    const std::string level =
        (fs::path(WATERSORT_TEST_DATA) / "gameplay/levels/two_colours.json").string();
    auto countOf = [&](const std::string& name) {
        int n = 0;
        for (const auto& e : Events(exe, dir.path()))
            n += e["name"] == name;
        return n;
    };
    for (int launch = 1; launch <= 3; ++launch) {
        auto [code, text] =
            Shell(exe.game.string() + " --headless --script " + script.string() + " --level-file " +
                      level + " --data-dir " + (dir.path() / "data").string() +
                      " --remote-config-endpoint " + server.url() +
                      "/v1/projects/p/namespaces/firebase:fetch",
                  dir.path() / "game.txt");
        ASSERT_EQ(code, 0) << text;
        EXPECT_EQ(countOf("fs_total_session_1"), 1) << "launch " << launch;
        EXPECT_EQ(countOf("fs_total_session_3"), launch >= 3 ? 1 : 0) << "launch " << launch;
    }
    EXPECT_EQ(countOf("fs_total_session_5"), 0);
}

// A designer's loop: serve values from a file, fetch them as the game does
// (again: unchanged, by ETag), and show what is cached.
TEST(TelemetrySession, RemoteConfigServeFetchAndShow) {
    Exes exe;
    if (!exe.ok())
        GTEST_SKIP() << "build watersort and watersort-tools first";
    test_support::TempDir dir;
    const fs::path values = dir.path() / "values.json";
    std::ofstream(values)
        << R"({"_comment": "try", "levelUnlockAds": 2.9, "taichi_threshold": "0.05"})";
    const fs::path served = dir.path() / "serve.txt";
    std::vector<std::string> args = {exe.tools.string(), "remote-config", "serve", "--file",
                                     values.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, served.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.tools.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    std::string url;
    for (int i = 0; i < 500 && url.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(served);
        std::string word;
        while (in >> word)
            if (word.rfind("http://127.0.0.1:", 0) == 0)
                url = word;
    }
    ASSERT_FALSE(url.empty());
    const std::string data = " --data-dir " + (dir.path() / "data").string();
    auto [code, text] =
        Shell(exe.tools.string() + " remote-config fetch --remote-config-endpoint " + url + data,
              dir.path() / "fetch.txt");
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("state UPDATE"), std::string::npos) << text;
    EXPECT_NE(text.find("applied: levelUnlockAds 2, timeAdsForce 30, taichi_threshold 0.05"),
              std::string::npos)
        << text;
    std::tie(code, text) =
        Shell(exe.tools.string() + " remote-config fetch --remote-config-endpoint " + url + data,
              dir.path() / "fetch.txt");
    EXPECT_NE(text.find("state NO_CHANGE"), std::string::npos) << text;
    EXPECT_NE(text.find("applied: levelUnlockAds 2"), std::string::npos) << text;
    std::tie(code, text) =
        Shell(exe.tools.string() + " remote-config show" + data, dir.path() / "show.txt");
    EXPECT_NE(text.find("levelUnlockAds     2"), std::string::npos) << text;
    EXPECT_NE(text.find("taichi_threshold   0.05"), std::string::npos) << text;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
