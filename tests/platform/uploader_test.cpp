#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <set>

#include "base/log.h"
#include "platform/desktop_telemetry.h"
#include "platform/uploader.h"
#include "support/later_http_client.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using platform::OutboxKind;
using platform::OutboxRow;
using platform::RowStatus;
using test_support::LocalHttpServer;
using test_support::RecordedRequest;

bool IsCheck(const RecordedRequest& r) {
    return r.path == "/debug/mp/collect";
}

// The requests that carry rows (the start-up checks left out).
std::vector<RecordedRequest> DataRequests(LocalHttpServer& server) {
    std::vector<RecordedRequest> out;
    for (auto& r : server.requests())
        if (!IsCheck(r))
            out.push_back(r);
    return out;
}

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
    platform::UploaderCore Core(double readTimeout = 5,
                               std::shared_ptr<platform::IHttpClient> http = nullptr) {
        platform::HttpClientDef h;
        h.connectTimeoutSeconds = 2;
        h.readTimeoutSeconds = readTimeout;
        platform::UploaderDef u;
        u.config = config;
        u.outbox = std::shared_ptr<platform::Outbox>(client, &client->outbox());
        u.http = http ? http : platform::MakeHttplibClient(h);
        u.random = [] { return 0.5; };
        return platform::UploaderCore(std::move(u));
    }
    // Steps at `now` until nothing is due at once; returns the last wait.
    static double Drain(platform::UploaderCore& core, double now) {
        double wait = 0;
        for (int i = 0; i < 50 && wait == 0; ++i)
            wait = core.Step(now);
        return wait;
    }
    std::vector<OutboxRow> Rows() { return client->outbox().List({}).value(); }
    int64_t Pending() { return client->outbox().CountPending().value(); }
};

TEST(Ga4Upload, TheStartUpCheckThenBatchesOfAtMost25EventsInTheAppStreamShape) {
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
    f.Drain(core, 0);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    // The validation endpoint first, with the same ids; it records nothing.
    EXPECT_TRUE(IsCheck(reqs[0]));
    EXPECT_EQ(reqs[0].query.at("api_secret"), "s3cret");
    EXPECT_EQ(base::Json::parse(reqs[0].body)["events"].size(), 0u);
    EXPECT_EQ(reqs[1].path, "/mp/collect");
    EXPECT_EQ(reqs[1].query.at("firebase_app_id"), "1:123:android:abc");
    EXPECT_EQ(reqs[1].query.at("api_secret"), "s3cret");
    const base::Json first = base::Json::parse(reqs[1].body);
    EXPECT_EQ(first["app_instance_id"], f.client->installationId());
    EXPECT_EQ(first["user_id"], "device-1");
    EXPECT_TRUE(first["timestamp_micros"].is_number_integer());
    EXPECT_EQ(first["user_properties"].dump(), R"({"session_start":{"value":"3"}})");
    ASSERT_EQ(first["events"].size(), 25u);
    EXPECT_EQ(base::Json::parse(reqs[2].body)["events"].size(), 5u);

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

// The check only decides when uploading starts: while it fails the rows wait,
// and it is asked again with the uploader's backoff.
TEST(Ga4Upload, TheStartUpCheckGatesTheUploadAndIsRetriedWithTheBackoff) {
    struct Case {
        const char* what;
        int status;
        bool slow;  // no answer within the read timeout
    };
    for (const Case c :
         {Case{"5xx", 503, false}, Case{"429", 429, false}, Case{"no answer", 204, true}}) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> down{true};
        LocalHttpServer server([&](const RecordedRequest& r, httplib::Response& res) {
            if (!IsCheck(r) || !down)
                return;
            if (c.slow)
                server.Hold(1);
            res.status = c.status;
        });
        UploadFixture f(server.url());
        f.client->LogEvent("level_status", {{"level", std::string("1")}});
        f.client->Flush();
        auto core = f.Core(0.2);
        EXPECT_DOUBLE_EQ(f.Drain(core, 100), 0.75);  // 75 % of 1 s
        EXPECT_FALSE(core.analyticsChecked());
        EXPECT_TRUE(DataRequests(server).empty());
        EXPECT_EQ(f.Pending(), 1);
        down = false;
        EXPECT_GT(core.Step(100.5), 0.0);  // not due yet: nothing asked
        f.Drain(core, 100.75);
        EXPECT_TRUE(core.analyticsChecked());
        EXPECT_EQ(DataRequests(server).size(), 1u);
        EXPECT_EQ(f.Pending(), 0);
    }
}

TEST(Ga4Upload, TheCheckReportsTheServicesValidationMessagesEscaped) {
    LocalHttpServer server([](const RecordedRequest& r, httplib::Response& res) {
        if (!IsCheck(r))
            return;
        res.status = 200;
        res.set_content(R"({"validationMessages": [{"fieldPath": "events", "description":
            "Event at index 0 has an invalid name.\nFix it", "validationCode": "NAME_INVALID"},
            {"fieldPath": "api_secret", "description": "s3cret is not known",
             "validationCode": "VALUE_INVALID"}]})",
                        "application/json");
    });
    UploadFixture f(server.url());
    f.client->LogEvent("e", {});
    f.client->Flush();
    auto core = f.Core();
    base::log::StartCapture();
    f.Drain(core, 0);
    const auto lines = base::log::StopCapture();
    int reported = 0;
    for (const auto& l : lines) {
        EXPECT_EQ(l.text.find("s3cret"), std::string::npos) << l.text;
        if (l.text.find("NAME_INVALID") != std::string::npos) {
            ++reported;
            EXPECT_NE(l.text.find("events: Event at index 0 has an invalid name.\\nFix it"),
                      std::string::npos)
                << l.text;
        }
    }
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const base::LogLine& l) {
        return l.text.find("(hidden) is not known") != std::string::npos;
    }));
    EXPECT_EQ(f.Pending(), 0);  // reported, and the upload went on
}

// As shipped the ids, the secret and the app token are empty; the service
// would answer 2xx to such requests and drop them.
TEST(Upload, AChannelWithoutItsIdsOrTokenSendsNothingAndSaysSoOnce) {
    struct Case {
        const char* blank;  // which value is left empty
        const char* named;  // what the log line names
        bool analytics, attribution;
    };
    for (const Case c : {Case{"firebaseAppId", "analytics.firebaseAppId", false, true},
                         Case{"apiSecret", "analytics.apiSecret", false, true},
                         Case{"appToken", "attribution.appToken", true, false}}) {
        SCOPED_TRACE(c.blank);
        LocalHttpServer server;
        UploadFixture f(server.url());
        std::string& value = std::string(c.blank) == "firebaseAppId" ? f.config.firebaseAppId
                             : std::string(c.blank) == "apiSecret"   ? f.config.apiSecret
                                                                     : f.config.appToken;
        value.clear();
        f.client->LogEvent("level_status", {});
        f.client->TrackEvent("fs_total_session_1", std::nullopt, "USD");
        f.client->Flush();
        base::log::StartCapture();
        auto core = f.Core();
        f.Drain(core, 0);
        const auto lines = base::log::StopCapture();
        EXPECT_EQ(core.analyticsOn(), c.analytics);
        EXPECT_EQ(core.attributionOn(), c.attribution);
        int off = 0;
        for (const auto& l : lines) {
            if (l.text.find("upload is off") != std::string::npos) {
                ++off;
                EXPECT_NE(l.text.find(c.named), std::string::npos) << l.text;
            }
            for (const char* secret : {"s3cret", "apptok", "1:123:android:abc"})
                EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
        }
        EXPECT_EQ(off, 1);
        for (const auto& r : server.requests()) {
            EXPECT_NE(r.path, c.analytics ? "/event" : "/mp/collect");
            for (const char* key : {"firebase_app_id", "api_secret"}) {
                if (r.query.count(key)) {
                    EXPECT_FALSE(r.query.at(key).empty()) << r.path;
                }
            }
            EXPECT_EQ(r.body.find("app_token=&"), std::string::npos);
        }
        EXPECT_EQ(f.Pending(), 1);  // the channel's row waits
    }
}

// An outbox that cannot be read is a failure to retry, not an empty queue.
TEST(Upload, AnOutboxThatCannotBeReadIsRetriedWithTheBackoff) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    f.client->LogEvent("e", {});
    f.client->Flush();
    auto core = f.Core();
    f.Drain(core, 0);  // checked and sent
    f.client->LogEvent("e", {});
    f.client->Flush();
    // Events can no longer be read: the user-state table is intact, the rows are not.
    ASSERT_TRUE(f.client->outbox().WriteMeta("probe", "1").ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((f.dir.path() / platform::kOutboxFileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE outbox RENAME TO gone", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    base::log::StartCapture();
    EXPECT_DOUBLE_EQ(core.Step(10), 0.75);
    const auto lines = base::log::StopCapture();
    EXPECT_EQ(core.analytics().failures, 1);
    EXPECT_EQ(DataRequests(server).size(), 1u);  // only the first
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].text.find("cannot read pending rows"), std::string::npos) << lines[0].text;
}

TEST(Upload, RetriesOn429And5xxWithCappedJitteredBackoffAndDropsOther4xx) {
    std::atomic<int> answer{429};
    LocalHttpServer server([&](const RecordedRequest& r, httplib::Response& res) {
        if (!IsCheck(r))
            res.status = answer.load();
    });
    UploadFixture f(server.url());
    f.client->LogEvent("e", {});
    f.client->Flush();
    auto core = f.Core();
    EXPECT_EQ(core.Step(100), 0.0);  // the start-up check
    // random() is 0.5: each delay is 75 % of 1, 2, 4 ... s.
    EXPECT_DOUBLE_EQ(core.Step(100), 0.75);
    EXPECT_DOUBLE_EQ(core.Step(100.5), 0.25);  // not due yet: no request
    EXPECT_EQ(server.requests().size(), 2u);
    answer = 500;
    EXPECT_DOUBLE_EQ(core.Step(100.75), 1.5);
    EXPECT_EQ(server.requests().size(), 3u);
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

// The service does not de-duplicate on event_id: an acknowledged batch sent
// again would count twice.
TEST(Upload, A2xxWithABodyOverTheCapAcknowledgesTheBatch) {
    LocalHttpServer server([](const RecordedRequest& r, httplib::Response& res) {
        if (IsCheck(r))
            return;
        res.status = 200;
        res.set_content(std::string(300 * 1024, 'x'), "text/plain");
    });
    UploadFixture f(server.url());
    for (int i = 0; i < 3; ++i)
        f.client->LogEvent("e", {{"n", std::to_string(i)}});
    f.client->TrackEvent("fs_total_session_1", std::nullopt, "USD");
    f.client->Flush();
    auto core = f.Core();
    f.Drain(core, 0);
    f.Drain(core, 100);
    EXPECT_EQ(DataRequests(server).size(), 2u);  // one batch, one Adjust event, once each
    EXPECT_EQ(f.Pending(), 0);
}

TEST(Upload, AtMostTenRequestsAMinute) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    for (int i = 0; i < 25 * 12; ++i)
        f.client->LogEvent("e", {});
    f.client->Flush();
    auto core = f.Core();
    const double wait = f.Drain(core, 10);
    EXPECT_EQ(server.requests().size(), 10u);  // the check and nine batches
    EXPECT_DOUBLE_EQ(wait, 60.0);
    EXPECT_EQ(core.Step(70), 0.0);
    EXPECT_EQ(server.requests().size(), 11u);
}

// Both are kept in the outbox: a new run (the next launch, the tool's next
// upload) goes on from them instead of starting afresh.
TEST(Upload, TheRequestBudgetAndTheBackoffOutliveTheRun) {
    std::atomic<int> answer{204};
    LocalHttpServer server([&](const RecordedRequest& r, httplib::Response& res) {
        if (!IsCheck(r))
            res.status = answer.load();
    });
    UploadFixture f(server.url());
    f.config.maxRequestsPerMinute = 3;
    for (int i = 0; i < 25 * 5; ++i)
        f.client->LogEvent("e", {});
    f.client->Flush();
    {
        auto run1 = f.Core();
        EXPECT_DOUBLE_EQ(f.Drain(run1, 1000), 60.0);
    }
    EXPECT_EQ(server.requests().size(), 3u);
    auto run2 = f.Core();
    EXPECT_DOUBLE_EQ(run2.Step(1030), 30.0);  // the first run's budget still holds
    EXPECT_EQ(server.requests().size(), 3u);

    answer = 503;
    f.config.maxRequestsPerMinute = 10;
    auto run3 = f.Core();
    f.Drain(run3, 1060);  // its own check, then a failed batch: 0.75 s
    f.Drain(run3, 1061);  // and again: 1.5 s
    ASSERT_EQ(run3.analytics().failures, 2);
    const double retryAt = run3.analytics().nextAt;
    auto run4 = f.Core();
    EXPECT_DOUBLE_EQ(run4.Step(retryAt - 0.5), 0.5);  // nothing before the stored retry time
    const size_t before = server.requests().size();
    EXPECT_DOUBLE_EQ(f.Drain(run4, retryAt), 3.0);  // its check, a failed batch: 75 % of 4 s
    EXPECT_EQ(server.requests().size(), before + 2);
    EXPECT_EQ(run4.analytics().failures, 3);
}

TEST(Upload, AnAnswerLostMidUploadResendsTheSameRowIds) {
    std::atomic<bool> slow{true};
    LocalHttpServer server([&](const RecordedRequest& r, httplib::Response&) {
        if (!IsCheck(r) && slow.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
    });
    UploadFixture f(server.url());
    for (int i = 0; i < 3; ++i)
        f.client->LogEvent("e", {{"n", std::to_string(i)}});
    f.client->Flush();
    auto core = f.Core(0.2);
    EXPECT_GT(f.Drain(core, 0), 0.0);  // the answer did not come in time
    EXPECT_EQ(f.Pending(), 3);
    core.Step(10);
    ASSERT_TRUE(server.WaitForRequests(3));
    const auto reqs = DataRequests(server);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(base::Json::parse(reqs[0].body)["events"], base::Json::parse(reqs[1].body)["events"]);
    EXPECT_EQ(f.Pending(), 0);
}

// The browser's frame loop steps the upload every frame: while an answer is on
// its way nothing more goes, and each answer is acted on at the next step.
TEST(Upload, AnAnswerThatComesLaterIsHandledAtTheNextStepAndNothingGoesMeanwhile) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    for (int i = 0; i < 30; ++i)
        f.client->LogEvent("e", {{"n", std::to_string(i)}});
    f.client->Flush();
    auto http = std::make_shared<test_support::LaterHttpClient>();
    auto core = f.Core(5, http);
    for (size_t sent = 1; sent <= 3; ++sent) {
        for (int frame = 0; frame < 5; ++frame)
            EXPECT_EQ(core.Step(0), 0.0) << "in flight: asked again next frame";
        EXPECT_TRUE(core.inFlight());
        EXPECT_EQ(server.requests().size(), sent) << "one request at a time";
        EXPECT_EQ(http->Release(), 1u);
    }
    EXPECT_GT(f.Drain(core, 0), 0.0);
    EXPECT_FALSE(core.inFlight());
    EXPECT_EQ(server.requests().size(), 3u);  // the check and two batches
    EXPECT_EQ(f.Pending(), 0);

    // An answer that comes after the uploader is gone touches nothing.
    f.client->LogEvent("late", {});
    f.client->Flush();
    {
        auto second = f.Core(5, http);
        EXPECT_EQ(second.Step(0), 0.0);
    }
    EXPECT_EQ(http->Release(), 1u);
    EXPECT_EQ(f.Pending(), 1) << "its row waits for the next run";
}

// A real kill: the tools' upload command is killed while the server holds its
// request; nothing is lost, and the next upload sends the same row ids.
TEST(Upload, AKilledUploadLosesNoRowAndResendsWithTheSameIds) {
    const std::string tool = std::string(WATERSORT_BINARY_DIR) + "/app/watersort-tools";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "build watersort-tools first";
    std::atomic<bool> hold{true};
    LocalHttpServer server([&](const RecordedRequest& r, httplib::Response&) {
        for (int i = 0; i < 300 && hold && !IsCheck(r); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    UploadFixture f(server.url());
    for (int i = 0; i < 4; ++i)
        f.client->LogEvent("e", {{"n", std::to_string(i)}});
    f.client->Flush();
    // The tool reads the shipped configuration: its ids come from a copy.
    test_support::TempDir assets;
    std::filesystem::create_directories(assets.path() / "config");
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(WATERSORT_TEST_DATA) / "../assets/config"))
        std::filesystem::copy(e.path(), assets.path() / "config" / e.path().filename());
    base::Json tel = base::Json::parse(std::ifstream(assets.path() / "config/telemetry.json"));
    tel["analytics"]["firebaseAppId"] = f.config.firebaseAppId;
    tel["analytics"]["apiSecret"] = f.config.apiSecret;
    std::ofstream(assets.path() / "config/telemetry.json") << tel.dump();
    auto spawnUpload = [&] {
        const std::string dataDir = f.dir.path().string();
        const std::string endpoint = server.url();
        std::vector<std::string> args = {
            tool, "events", "upload", "--data-dir", dataDir, "--telemetry-endpoint", endpoint};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"WATERSORT_ASSETS=" + assets.path().string()};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("WATERSORT_ASSETS=", 0) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        return pid;
    };
    pid_t pid = spawnUpload();
    ASSERT_TRUE(server.WaitForRequests(2));  // the check, then the held batch
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    hold = false;
    EXPECT_EQ(f.Pending(), 4);

    pid = spawnUpload();
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto reqs = DataRequests(server);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(base::Json::parse(reqs[0].body)["events"], base::Json::parse(reqs[1].body)["events"]);
    EXPECT_EQ(f.Pending(), 0);
}

// The desktop client as the game runs it: every record is kept from the
// first call on, whatever the endpoint does; the uploader thread checks the
// endpoint and sends on its own once it answers.
TEST(DesktopTelemetry, KeepsEveryRecordWhileTheEndpointIsDownThenUploadsOnItsOwn) {
    test_support::TempDir dir;
    test_support::RefusingPort gone;  // bound, never listening: refused at once
    ASSERT_TRUE(gone.ok());
    const std::string endpoint = gone.url();
    platform::DesktopTelemetryDef def;
    def.dataDir = dir.path();
    def.config.analyticsEndpoint = endpoint;
    def.config.firebaseAppId = "app";
    def.config.apiSecret = "secret";
    def.config.batchDelaySeconds = 0.01;
    std::vector<std::string> uids;
    {
        auto client = platform::DesktopTelemetry::Open(def);
        ASSERT_TRUE(client.ok()) << client.error();
        platform::DependencyStatus answered;
        (*client)->CheckDependencies([&](const platform::DependencyStatus& st) { answered = st; });
        EXPECT_TRUE(answered.available);  // at once, the endpoint being down
        (*client)->SetUserProperty("session_start", "1");
        for (int i = 0; i < 3; ++i)
            (*client)->LogEvent("level_status", {{"level", std::to_string(i)}});
        (*client)->Flush();
        const auto rows = (*client)->outbox().List({}).value();
        for (const auto& r : rows)
            uids.push_back(r.uid);
    }
    ASSERT_EQ(uids.size(), 4u);

    LocalHttpServer server;
    def.config.analyticsEndpoint = server.url();
    auto client = platform::DesktopTelemetry::Open(def);
    ASSERT_TRUE(client.ok()) << client.error();
    ASSERT_TRUE(server.WaitForRequests(2));
    for (int i = 0; i < 500 && (*client)->outbox().CountPending().value() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ((*client)->outbox().CountPending().value(), 0);
    const auto reqs = DataRequests(server);
    ASSERT_EQ(reqs.size(), 1u);
    std::vector<std::string> sent;
    const base::Json body = base::Json::parse(reqs[0].body);
    for (const auto& e : body["events"])
        sent.push_back(e["params"]["event_id"]);
    EXPECT_EQ(sent, std::vector<std::string>(uids.begin() + 1, uids.end()));  // same ids, once
}

TEST(AdjustUpload, EventsAndAdRevenueInTheServerToServerShape) {
    LocalHttpServer server;
    UploadFixture f(server.url());
    f.config.analyticsEndpoint.clear();
    f.client->TrackEvent("fs_win_1_level", std::nullopt, "USD");  // no token: waits
    f.client->TrackEvent("fs_total_session_1", std::nullopt, "USD");
    f.client->TrackAdRevenue(
        {"applovin_max_sdk", 0.0125, "USD", 1, "AppLovin", "max-inter", "full_endgame"});
    f.client->Flush();
    auto core = f.Core();
    f.Drain(core, 0);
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
    EXPECT_EQ(form.find("created_at_unix")->second, std::to_string(rows[1].timeMicros / 1000000));
    EXPECT_EQ(form.find("deduplication_id")->second, rows[1].uid);
    EXPECT_EQ(reqs[1].path, "/ad_revenue");
    form.clear();
    httplib::detail::parse_query_text(reqs[1].body, form);
    EXPECT_EQ(form.find("source")->second, "applovin_max_sdk");
    EXPECT_EQ(form.find("revenue")->second, "0.0125");
    EXPECT_EQ(form.find("currency")->second, "USD");
    EXPECT_EQ(form.find("ad_impressions_count")->second, "1");
    EXPECT_EQ(form.find("ad_revenue_network")->second, "AppLovin");
    EXPECT_EQ(form.find("ad_revenue_unit")->second, "max-inter");
    EXPECT_EQ(form.find("ad_revenue_placement")->second, "full_endgame");
    // A missing token is "not sent yet": once one is configured the row goes.
    EXPECT_EQ(rows[0].status, RowStatus::Pending);
    f.config.eventTokens["fs_win_1_level"] = "tok027";
    auto later = f.Core();
    f.Drain(later, 100);
    ASSERT_EQ(server.requests().size(), 3u);
    form.clear();
    httplib::detail::parse_query_text(server.requests()[2].body, form);
    EXPECT_EQ(form.find("event_token")->second, "tok027");
    EXPECT_EQ(form.find("deduplication_id")->second, rows[0].uid);
    EXPECT_EQ(f.Pending(), 0);
}

}  // namespace
