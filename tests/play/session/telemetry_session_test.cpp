// The game's analytics as a developer sees them: headless runs of the
// executable against local servers, read back with `watersort-tools events`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/json.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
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

// The shipped assets with deployment values filled in (the ids, the secret
// and the app token are empty as shipped): every entry is a link to the
// real one but config/telemetry.json.
fs::path AssetsWithIds(const fs::path& dir) {
    const fs::path real = fs::path(WATERSORT_TEST_DATA).parent_path() / "assets";
    const fs::path out = dir / "assets";
    fs::create_directories(out / "config");
    for (const auto& e : fs::directory_iterator(real))
        if (e.path().filename() != "config")
            fs::create_directory_symlink(e.path(), out / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "config"))
        if (e.path().filename() != "telemetry.json")
            fs::create_symlink(e.path(), out / "config" / e.path().filename());
    base::Json t = base::Json::parse(std::ifstream(real / "config/telemetry.json"));
    t["analytics"]["firebaseAppId"] = "1:123:android:abc";
    t["analytics"]["apiSecret"] = "s3cret";
    t["attribution"]["appToken"] = "apptok";
    std::ofstream(out / "config/telemetry.json") << t.dump();
    return out;
}

// Every request carries its ids: none is empty.
void ExpectIdsInEveryRequest(test_support::LocalHttpServer& server) {
    for (const auto& r : server.requests()) {
        for (const char* key : {"firebase_app_id", "api_secret"}) {
            if (r.path.find("mp/collect") != std::string::npos) {
                ASSERT_TRUE(r.query.count(key)) << r.path;
                EXPECT_FALSE(r.query.at(key).empty()) << r.path;
            }
        }
        EXPECT_EQ(r.body.find("app_token=&"), std::string::npos) << r.path;
    }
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
        (fs::path(WATERSORT_TEST_DATA) / "play/levels/two_colours.json").string();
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
        (fs::path(WATERSORT_TEST_DATA) / "play/levels/two_colours.json").string();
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

// Played offline from the first frame (the endpoint down at launch): every
// record is kept, and a later upload sends each once, with its id.
TEST(TelemetrySession, ASessionPlayedWithTheEndpointDownLosesNoEvent) {
    Exes exe;
    if (!exe.ok())
        GTEST_SKIP() << "build watersort and watersort-tools first";
    test_support::TempDir dir;
    const fs::path assets = AssetsWithIds(dir.path());
    test_support::RefusingPort gone;  // bound, never listening: refused at once
    ASSERT_TRUE(gone.ok());
    const std::string down = gone.url();
    const fs::path script = dir.path() / "win.txt";
    std::ofstream(script) << "tap 0\ntap 2\nwait 2\ntap 1\ntap 2\nwait 2\n"
                             "tap 0\ntap 1\nwait 2\ntap 3\ntap 1\nwait 4\nquit\n";
    const std::string level =
        (fs::path(WATERSORT_TEST_DATA) / "play/levels/two_colours.json").string();
    const std::string env = "WATERSORT_ASSETS=" + assets.string() + " ";
    const std::string data = " --data-dir " + (dir.path() / "data").string();
    for (int launch = 0; launch < 3; ++launch) {
        auto [code, text] =
            Shell(env + exe.game.string() + " --headless --script " + script.string() +
                      " --level-file " + level + data + " --telemetry-endpoint " + down,
                  dir.path() / "game.txt");
        ASSERT_EQ(code, 0) << text;
    }
    std::map<std::string, int> kept;  // event id -> times seen by the server
    int levelStatus = 0;
    for (const auto& e : Events(exe, dir.path())) {
        EXPECT_EQ(e["status"], "pending") << e.dump();
        kept[e["uid"].get<std::string>()] = 0;
        levelStatus += e["name"] == "level_status";
    }
    EXPECT_EQ(levelStatus, 6);  // three wins: a start and an end each

    test_support::LocalHttpServer server;
    // The offline launches' failed checks left a backoff in the outbox, which
    // the upload keeps to: it says when to try again.
    int code = 1;
    std::string text;
    for (int run = 0; run < 5 && code != 0; ++run) {
        std::tie(code, text) = Shell(
            env + exe.tools.string() + " events upload --telemetry-endpoint " + server.url() + data,
            dir.path() / "upload.txt");
        const size_t at = text.find("the next try in ");
        if (code != 0 && at != std::string::npos)
            std::this_thread::sleep_for(std::chrono::duration<double>(
                std::min(10.0, std::atof(text.c_str() + at + 16)) + 0.2));
    }
    EXPECT_EQ(code, 0) << text;
    for (const auto& r : server.requests()) {
        if (r.path != "/mp/collect")
            continue;
        const base::Json body = base::Json::parse(r.body);
        for (const auto& e : body["events"]) {
            const std::string id = e["params"]["event_id"];
            ASSERT_TRUE(kept.count(id)) << "an event the outbox does not hold: " << id;
            ++kept[id];
        }
    }
    for (const auto& [id, times] : kept)
        EXPECT_EQ(times, 1) << id;
    for (const auto& e : Events(exe, dir.path()))
        EXPECT_EQ(e["status"], "sent") << e.dump();
    ExpectIdsInEveryRequest(server);
}

// Closing the game while its three phone services (analytics, remote
// configuration, the location lookup) wait on endpoints that answer after
// 30 s: the quit returns at once, and the rows stay for the next launch.
TEST(TelemetrySession, AQuitUnderThreeSlowEndpointsExitsAtOnce) {
    Exes exe;
    if (!exe.ok())
        GTEST_SKIP() << "build watersort and watersort-tools first";
    auto slow = [](test_support::LocalHttpServer*& self) {
        return
            [&self](const test_support::RecordedRequest&, httplib::Response&) { self->Hold(30); };
    };
    test_support::LocalHttpServer *a = nullptr, *b = nullptr, *c = nullptr;
    test_support::LocalHttpServer analytics(slow(a)), remote(slow(b)), geo(slow(c));
    a = &analytics;
    b = &remote;
    c = &geo;
    test_support::TempDir dir;
    const std::string assets = AssetsWithIds(dir.path()).string();
    const std::string data = (dir.path() / "data").string();
    const std::string telemetry = analytics.url();
    const std::string config = remote.url() + "/v1/projects/p/namespaces/firebase:fetch";
    const std::string location = geo.url() + "/json";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LANG", "en_US.UTF-8", 1);  // not Vietnamese: the location lookup runs
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(exe.game.c_str(), "watersort", "--assets", assets.c_str(), "--data-dir", data.c_str(),
              "--software", "--window", "360x640", "--telemetry-endpoint", telemetry.c_str(),
              "--remote-config-endpoint", config.c_str(), "--geo-endpoint", location.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The splash, then the game scene's location lookup: all three in flight.
    const bool inFlight = analytics.WaitForRequests(1, 20) && remote.WaitForRequests(1, 20) &&
                          geo.WaitForRequests(1, 20);
    int status = 0;
    if (!inFlight || waitpid(pid, &status, WNOHANG) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        GTEST_SKIP() << "the windowed game did not reach its three requests (no offscreen video?)";
    }
    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double quit =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_NE(done, 0) << "the game did not exit within 3 s of the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(quit, 3.0) << "the quit took " << quit << " s";
    // What the uploader was checking for is still there, to go next launch.
    int pending = 0;
    for (const auto& e : Events(exe, dir.path()))
        pending += e["status"] == "pending";
    EXPECT_GT(pending, 0);
}

// The system language is the locale's: a Vietnamese one needs no location
// lookup (the player is taken to be in Vietnam), any other asks the endpoint.
TEST(TelemetrySession, TheLocalesLanguageDecidesTheLocationLookup) {
    Exes exe;
    if (!exe.ok())
        GTEST_SKIP() << "build watersort and watersort-tools first";
    const std::string level =
        (fs::path(WATERSORT_TEST_DATA) / "play/levels/two_colours.json").string();
    for (const char* lang : {"vi_VN.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        test_support::LocalHttpServer geo([](const test_support::RecordedRequest&,
                                             httplib::Response& res) {
            res.status = 200;
            res.set_content(R"({"status": "success", "countryCode": "DE"})", "application/json");
        });
        test_support::TempDir dir;
        const fs::path script = dir.path() / "idle.txt";
        std::ofstream(script) << "wait 1\n";
        auto [code, text] =
            Shell("env -u LC_ALL -u LC_MESSAGES LANG=" + std::string(lang) + " " +
                      exe.game.string() + " --headless --script " + script.string() +
                      " --level-file " + level + " --data-dir " + (dir.path() / "data").string() +
                      " --geo-endpoint " + geo.url() + "/json",
                  dir.path() / "game.txt");
        ASSERT_EQ(code, 0) << text;
        EXPECT_EQ(geo.requests().size(), std::string(lang) == "vi_VN.UTF-8" ? 0u : 1u);
    }
}

}  // namespace
