#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/log.h"
#include "platform/desktop_telemetry.h"
#include "platform/http_client.h"
#include "platform/reachability.h"
#include "platform/remote_config_client.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/temp_dir.h"

namespace {

using test_support::LocalHttpServer;
using test_support::RecordedRequest;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

platform::HttpRequest Get(const std::string& url) {
    platform::HttpRequest req;
    req.method = "GET";
    req.url = url;
    return req;
}

// The requests an owner stops waiting for: its own switch, or the app's quit.
TEST(HttpClient, AnAbandonedRequestReturnsAtOnceAndItsAnswerIsNeverRead) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "the app's quit" : "the owner's switch");
        LocalHttpServer server([&](const RecordedRequest& r, httplib::Response&) {
            if (r.path == "/slow")
                server.Hold(30);
        });
        auto http =
            platform::MakeHttplibClient({.connectTimeoutSeconds = 5, .readTimeoutSeconds = 20});
        auto cancel = std::make_shared<platform::HttpCancel>();
        platform::HttpRequest req = Get(server.url() + "/slow");
        req.cancel = cancel;
        std::optional<base::Result<platform::HttpResponse>> answer;
        std::thread caller([&] { answer = http->Send(req); });
        ASSERT_TRUE(server.WaitForRequests(1));
        const auto start = Clock::now();
        if (quit)
            platform::AbandonRequestsInFlight();
        else
            cancel->Trip();
        caller.join();
        EXPECT_LT(SecondsSince(start), 2.0);  // the answer is 30 s away
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(platform::IsAbandoned(*answer));
        // After the quit's abandon a new request runs; a tripped switch stays tripped.
        platform::HttpRequest next = Get(server.url() + "/fast");
        if (!quit)
            next.cancel = cancel;
        const auto res = http->Send(next);
        EXPECT_EQ(res.ok(), quit);
        EXPECT_EQ(platform::IsAbandoned(res), !quit);
    }
}

TEST(HttpClient, AnAnswerOverTheCapIsAnErrorUnlessOnlyItsStatusCounts) {
    LocalHttpServer server([](const RecordedRequest& r, httplib::Response& res) {
        res.status = 200;
        res.set_content(std::string(r.path == "/big" ? 300 * 1024 : 10, 'x'), "text/plain");
    });
    auto http = platform::MakeHttplibClient();
    auto big = http->Send(Get(server.url() + "/big"));
    ASSERT_FALSE(big.ok());
    EXPECT_NE(big.error().find("longer than 262144 bytes"), std::string::npos) << big.error();
    platform::HttpRequest statusOnly = Get(server.url() + "/big");
    statusOnly.oversizedBodyIsError = false;
    big = http->Send(statusOnly);
    ASSERT_TRUE(big.ok()) << big.error();
    EXPECT_EQ(big->status, 200);
    EXPECT_TRUE(big->bodyTooLong);
    EXPECT_TRUE(big->body.empty());
    statusOnly.url = server.url() + "/small";
    const auto small = http->Send(statusOnly);
    ASSERT_TRUE(small.ok());
    EXPECT_FALSE(small->bodyTooLong);
    EXPECT_EQ(small->body, std::string(10, 'x'));
}

// An endpoint that sends a byte every 50 ms: no read ever times out, so
// only a deadline on the whole request ends it (one a second once held the
// headless start for 70 s). The drip stops on its own after 10 s at most.
TEST(HttpClient, ADrippingAnswerEndsAtTheDeadline) {
    std::atomic<bool> stop{false};
    LocalHttpServer server([&](const RecordedRequest&, httplib::Response& res) {
        res.status = 200;  // the server's default, 204, has no body
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 200 && !stop; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!sink.write("x", 1))
                    return false;
            }
            sink.done();
            return true;
        });
    });
    struct Case {
        platform::HttpClientDef def;
        double deadline;  // what the message names
    };
    const Case cases[] = {
        {{.connectTimeoutSeconds = 1, .readTimeoutSeconds = 1, .deadlineSeconds = 0.4}, 0.4},
        // No deadline given: the connect and read timeouts added.
        {{.connectTimeoutSeconds = 0.3, .readTimeoutSeconds = 0.4}, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deadline);
        auto http = platform::MakeHttplibClient(c.def);
        const auto start = Clock::now();
        const auto res = http->Send(Get(server.url() + "/drip"));
        const double took = SecondsSince(start);
        ASSERT_FALSE(res.ok());
        EXPECT_NE(res.error().find("within " + std::to_string(c.deadline).substr(0, 3) +
                                   " s (the deadline)"),
                  std::string::npos)
            << res.error();
        EXPECT_GE(took, c.deadline - 0.05);
        EXPECT_LT(took, c.deadline + 1.0) << "the drip held the request";
        EXPECT_FALSE(platform::InternetReachable());
    }
    stop = true;
    platform::ReportReachability(true);
}

TEST(Reachability, FollowsTheLastRequestsOutcome) {
    test_support::RefusingPort nobody;
    ASSERT_TRUE(nobody.ok());
    const std::string gone = nobody.url();
    LocalHttpServer server(
        [](const RecordedRequest&, httplib::Response& res) { res.status = 500; });
    auto http = platform::MakeHttplibClient({.connectTimeoutSeconds = 1});
    EXPECT_FALSE(http->Send(Get(gone)).ok());
    EXPECT_FALSE(platform::InternetReachable());
    EXPECT_TRUE(http->Send(Get(server.url())).ok());
    EXPECT_TRUE(platform::InternetReachable());  // any answer, a 500 too
    platform::ReportReachability(true);
}

// The quit of a game whose three phone services all hang on the network:
// analytics (the uploader's start-up check), the remote-configuration fetch
// and a lookup on a worker thread of its own, as the location check makes.
// Each answer is 30 s away; the quit must not wait for any, and no row is lost.
TEST(Quit, ThreeEndpointsThatTake30SecondsDoNotHoldItUp) {
    auto slow = [](LocalHttpServer*& self) {
        return [&self](const RecordedRequest&, httplib::Response&) { self->Hold(30); };
    };
    LocalHttpServer *a = nullptr, *b = nullptr, *c = nullptr;
    LocalHttpServer analytics(slow(a)), remote(slow(b)), location(slow(c));
    a = &analytics;
    b = &remote;
    c = &location;
    test_support::TempDir dir;
    platform::DesktopTelemetryDef def;
    def.dataDir = dir.path();
    def.config.analyticsEndpoint = analytics.url();
    def.config.firebaseAppId = "app";
    def.config.apiSecret = "secret";
    def.config.batchDelaySeconds = 0.01;
    def.config.readTimeoutSeconds = 30;
    auto telemetry = platform::DesktopTelemetry::Open(def);
    ASSERT_TRUE(telemetry.ok()) << telemetry.error();
    (*telemetry)->LogEvent("level_status", {{"level", std::string("1")}});
    platform::DesktopRemoteConfigDef rc;
    rc.settings.endpoint = remote.url() + "/v1/projects/p/namespaces/firebase:fetch";
    rc.settings.timeoutSeconds = 30;
    auto config = std::make_unique<platform::DesktopRemoteConfig>(rc);
    bool fetched = false;
    config->Fetch([&](const platform::RemoteConfigFetch&) { fetched = true; });
    auto http =
        platform::MakeHttplibClient({.connectTimeoutSeconds = 30, .readTimeoutSeconds = 30});
    std::thread lookup([&] { (void)http->Send(Get(location.url() + "/json")); });
    ASSERT_TRUE(analytics.WaitForRequests(1));
    ASSERT_TRUE(remote.WaitForRequests(1));
    ASSERT_TRUE(location.WaitForRequests(1));
    const std::string uid = (*telemetry)->outbox().List({}).value().back().uid;

    const auto start = Clock::now();
    platform::AbandonRequestsInFlight();  // what the quit does first
    lookup.join();
    config.reset();
    telemetry->reset();
    const double quit = SecondsSince(start);
    EXPECT_LT(quit, 2.0) << "a quit waited " << quit << " s on the network";
    EXPECT_FALSE(fetched);  // an abandoned fetch answers nobody

    // The next launch sends the row, with its id.
    LocalHttpServer fast;
    def.config.analyticsEndpoint = fast.url();
    auto next = platform::DesktopTelemetry::Open(def);
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(fast.WaitForRequests(2));
    const base::Json body = base::Json::parse(fast.requests()[1].body);
    EXPECT_EQ(body["events"][0]["params"]["event_id"], uid);
}

}  // namespace
