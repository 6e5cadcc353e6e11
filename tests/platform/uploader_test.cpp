#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>

#include "base/log.h"
#include "platform/desktop_telemetry.h"
#include "platform/uploader.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using platform::OutboxKind;
using platform::OutboxRow;
using platform::RowStatus;
using test_support::LocalHttpServer;

// An outbox filled through the desktop client (writes flushed), and an
// uploader core stepped by hand on a fake clock.
struct UploadFixture {
    test_support::TempDir dir;
    std::shared_ptr<platform::DesktopTelemetry> client;
    platform::TelemetryConfig config;

    explicit UploadFixture(const std::string& endpoint) {
        config.analyticsEndpoint = endpoint;
        config.attributionEndpoint = endpoint;
        config.firebaseAppId = "1:123:android:abc";
        config.apiSecret = "s3cret";
        config.appToken = "apptok";
        config.eventTokens = {{"fs_total_session_1", "tok001"}};
        platform::DesktopTelemetryDef def;
        def.dataDir = dir.path();
        def.config = config;
        def.upload = false;  // the test drives the upload
        auto t = platform::DesktopTelemetry::Open(def);
        EXPECT_TRUE(t.ok()) << t.error();
        client = *t;
    }
    platform::UploaderCore Core(double readTimeout = 5) {
        platform::HttpClientDef h;
        h.connectTimeoutSeconds = 2;
        h.readTimeoutSeconds = readTimeout;
        platform::UploaderDef u;
        u.config = config;
        u.outbox = std::shared_ptr<platform::Outbox>(client, &client->outbox());
        u.http = platform::MakeHttplibClient(h);
        u.random = [] { return 0.5; };
        return platform::UploaderCore(std::move(u));
    }
    std::vector<OutboxRow> Rows() { return client->outbox().List({}); }
};

TEST(Ga4Upload, BatchesOfAtMost25EventsInTheAppStreamShape) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    f.client->SetUserId("device-1");
    f.client->SetUserProperty("session_start", "3");
    for (int i = 0; i < 30; ++i)
        f.client->LogEvent("level_status",
                           {{"level", std::to_string(i)}, {"action_type", std::string("_start")}});
    f.client->LogEvent("bad-name", {});  // kept, never sent
    f.client->Flush();
    auto core = f.Core();
    for (int i = 0; i < 10 && core.Step(0) == 0; ++i) {
    }
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/mp/collect");
    EXPECT_EQ(reqs[0].query.at("firebase_app_id"), "1:123:android:abc");
    EXPECT_EQ(reqs[0].query.at("api_secret"), "s3cret");
    const base::Json first = base::Json::parse(reqs[0].body);
    EXPECT_EQ(first["app_instance_id"], f.client->installationId());
    EXPECT_EQ(first["user_id"], "device-1");
    EXPECT_TRUE(first["timestamp_micros"].is_number_integer());
    EXPECT_EQ(first["user_properties"].dump(), R"({"session_start":{"value":"3"}})");
    ASSERT_EQ(first["events"].size(), 25u);
    EXPECT_EQ(base::Json::parse(reqs[1].body)["events"].size(), 5u);

    const auto rows = f.Rows();
    const base::Json& e0 = first["events"][0];
    EXPECT_EQ(e0["name"], "level_status");
    EXPECT_EQ(e0.size(), 2u);  // name and params only
    const auto eventRow = std::find_if(
        rows.begin(), rows.end(), [](const OutboxRow& r) { return r.kind == OutboxKind::Event; });
    EXPECT_EQ(e0["params"].dump(),
              R"({"level":"0","action_type":"_start","event_id":")" + eventRow->uid + "\"}");
    for (const auto& r : rows)
        EXPECT_EQ(r.status, r.name == "bad-name" ? RowStatus::Invalid : RowStatus::Sent) << r.name;
}

TEST(Upload, RetriesOn429And5xxWithCappedJitteredBackoffAndDropsOther4xx) {
    std::atomic<int> answer{429};
    LocalHttpServer server([&](const test_support::RecordedRequest&, httplib::Response& res) {
        res.status = answer.load();
    });
    UploadFixture f(server.url());
    f.client->LogEvent("e", {});
    f.client->Flush();
    auto core = f.Core();
    // random() is 0.5: each delay is 75 % of 1, 2, 4 ... s.
    EXPECT_DOUBLE_EQ(core.Step(100), 0.75);
    EXPECT_DOUBLE_EQ(core.Step(100.5), 0.25);  // not due yet: no request
    EXPECT_EQ(server.requests().size(), 1u);
    answer = 500;
    EXPECT_DOUBLE_EQ(core.Step(100.75), 1.5);
    EXPECT_EQ(server.requests().size(), 2u);
    double t = 100.75;
    for (int i = 0; i < 20; ++i) {
        t = std::max(core.analytics().nextAt, t + 61);  // beyond the minute's request budget
        core.Step(t);
    }
    EXPECT_DOUBLE_EQ(core.analytics().nextAt - t, 2700.0);  // 75 % of the one-hour cap
    EXPECT_EQ(f.Rows()[0].status, RowStatus::Pending);

    answer = 400;
    base::log::StartCapture();
    core.Step(core.analytics().nextAt);
    const auto lines = base::log::StopCapture();
    EXPECT_EQ(f.Rows()[0].status, RowStatus::Rejected);
    EXPECT_EQ(f.Rows()[0].reason, "HTTP 400");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.find("s3cret"), std::string::npos);
}

TEST(Upload, AtMostTenRequestsAMinute) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    for (int i = 0; i < 25 * 12; ++i)
        f.client->LogEvent("e", {});
    f.client->Flush();
    auto core = f.Core();
    double wait = 0;
    for (int i = 0; i < 20 && wait == 0; ++i)
        wait = core.Step(10);
    EXPECT_EQ(server.requests().size(), 10u);
    EXPECT_DOUBLE_EQ(wait, 60.0);
    EXPECT_EQ(core.Step(70), 0.0);
    EXPECT_EQ(server.requests().size(), 11u);
}

TEST(Upload, AnAnswerLostMidUploadResendsTheSameRowIds) {
    std::atomic<bool> slow{true};
    LocalHttpServer server([&](const test_support::RecordedRequest&, httplib::Response&) {
        if (slow.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
    });
    UploadFixture f(server.url());
    for (int i = 0; i < 3; ++i)
        f.client->LogEvent("e", {{"n", std::to_string(i)}});
    f.client->Flush();
    auto core = f.Core(0.2);
    EXPECT_GT(core.Step(0), 0.0);  // the answer did not come in time
    EXPECT_EQ(f.client->outbox().CountPending(), 3);
    core.Step(10);
    ASSERT_TRUE(server.WaitForRequests(2));
    const auto reqs = server.requests();
    EXPECT_EQ(base::Json::parse(reqs[0].body)["events"], base::Json::parse(reqs[1].body)["events"]);
    EXPECT_EQ(f.client->outbox().CountPending(), 0);
}

// A real kill: the tools' upload command is killed while the server holds its
// request; nothing is lost, and the next upload sends the same row ids.
TEST(Upload, AKilledUploadLosesNoRowAndResendsWithTheSameIds) {
    const std::string tool = std::string(WATERSORT_BINARY_DIR) + "/app/watersort-tools";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "build watersort-tools first";
    std::atomic<bool> hold{true};
    LocalHttpServer server([&](const test_support::RecordedRequest&, httplib::Response&) {
        for (int i = 0; i < 300 && hold; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    UploadFixture f(server.url());
    for (int i = 0; i < 4; ++i)
        f.client->LogEvent("e", {{"n", std::to_string(i)}});
    f.client->Flush();
    auto spawnUpload = [&] {
        const std::string dataDir = f.dir.path().string();
        const std::string endpoint = server.url();
        std::vector<std::string> args = {
            tool, "events", "upload", "--data-dir", dataDir, "--telemetry-endpoint", endpoint};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    };
    pid_t pid = spawnUpload();
    ASSERT_TRUE(server.WaitForRequests(1));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    hold = false;
    EXPECT_EQ(f.client->outbox().CountPending(), 4);

    pid = spawnUpload();
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(base::Json::parse(reqs[0].body)["events"], base::Json::parse(reqs[1].body)["events"]);
    EXPECT_EQ(f.client->outbox().CountPending(), 0);
}

// The desktop client as the game runs it: the probe, then rows committed by
// the writer thread and sent by the uploader thread on their own.
TEST(DesktopTelemetry, ProbesThenUploadsOnItsOwnThreads) {
    LocalHttpServer server;
    test_support::TempDir dir;
    platform::DesktopTelemetryDef def;
    def.dataDir = dir.path();
    def.config.analyticsEndpoint = server.url();
    def.config.batchDelaySeconds = 0.01;
    auto client = platform::DesktopTelemetry::Open(def);
    ASSERT_TRUE(client.ok()) << client.error();
    EXPECT_TRUE((*client)->WaitForProbe().available);
    platform::DependencyStatus answered;
    (*client)->CheckDependencies([&](const platform::DependencyStatus& st) { answered = st; });
    EXPECT_TRUE(answered.available);  // known by now: answered at once
    (*client)->LogEvent("level_status", {{"level", std::string("1")}});
    ASSERT_TRUE(server.WaitForRequests(2));
    const auto reqs = server.requests();
    EXPECT_EQ(reqs[0].path, "/debug/mp/collect");
    EXPECT_EQ(reqs[1].path, "/mp/collect");
    EXPECT_EQ(base::Json::parse(reqs[1].body)["events"][0]["name"], "level_status");
    for (int i = 0; i < 500 && (*client)->outbox().CountPending() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ((*client)->outbox().CountPending(), 0);
}

TEST(AdjustUpload, EventsAndAdRevenueInTheServerToServerShape) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    f.config.analyticsEndpoint.clear();
    f.client->TrackEvent("fs_total_session_1", std::nullopt, "USD");
    f.client->TrackEvent("fs_win_1_level", std::nullopt, "USD");  // no token: kept, not sent
    f.client->TrackAdRevenue("admob_sdk", 0.0125, "USD", 1);
    f.client->Flush();
    auto core = f.Core();
    for (int i = 0; i < 10 && core.Step(0) == 0; ++i) {
    }
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    const auto rows = f.Rows();
    EXPECT_EQ(reqs[0].path, "/event");
    EXPECT_EQ(reqs[0].headers.at("Content-Type"), "application/x-www-form-urlencoded");
    httplib::Params form;
    httplib::detail::parse_query_text(reqs[0].body, form);
    EXPECT_EQ(form.find("s2s")->second, "1");
    EXPECT_EQ(form.find("app_token")->second, "apptok");
    EXPECT_EQ(form.find("event_token")->second, "tok001");
    EXPECT_EQ(form.find("environment")->second, "sandbox");
    EXPECT_EQ(form.find("created_at_unix")->second, std::to_string(rows[0].timeMicros / 1000000));
    EXPECT_EQ(form.find("deduplication_id")->second, rows[0].uid);
    EXPECT_EQ(reqs[1].path, "/ad_revenue");
    form.clear();
    httplib::detail::parse_query_text(reqs[1].body, form);
    EXPECT_EQ(form.find("source")->second, "admob_sdk");
    EXPECT_EQ(form.find("revenue")->second, "0.0125");
    EXPECT_EQ(form.find("currency")->second, "USD");
    EXPECT_EQ(form.find("ad_impressions_count")->second, "1");
    EXPECT_EQ(rows[1].status, RowStatus::Invalid);
}

}  // namespace
