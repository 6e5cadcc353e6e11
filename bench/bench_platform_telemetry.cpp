// The analytics outbox: main-thread cost of one event appended (validation,
// the row, the queue hand-off), events durably written per second by the
// writer thread's group commits, upload throughput against a local
// GA4-shaped server (the request budget lifted; the game's is 10 a minute),
// and how long a quit takes while the three phone services each wait on an
// endpoint that answers after 30 s.
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/log.h"
#include "platform/desktop_telemetry.h"
#include "platform/remote_config_client.h"
#include "platform/uploader.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct TempDir {
    fs::path dir;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "watersort-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::shared_ptr<platform::DesktopTelemetry> Open(const fs::path& dir) {
    platform::DesktopTelemetryDef def;
    def.dataDir = dir;
    def.config.maxUnsentRows = 1 << 30;
    def.upload = false;
    auto t = platform::DesktopTelemetry::Open(def);
    if (!t) {
        std::fprintf(stderr, "%s\n", t.error().c_str());
        std::exit(1);
    }
    return *t;
}

const platform::EventParams kParams = {{"level", std::string("125")},
                                       {"time_play", std::string("3")},
                                       {"action_type", std::string("_end")},
                                       {"result", std::string("_win")}};

void AppendCost() {
    TempDir tmp;
    auto client = Open(tmp.dir);
    constexpr int kEvents = 20000;
    std::vector<double> each;
    each.reserve(kEvents);
    const auto start = Clock::now();
    for (int i = 0; i < kEvents; ++i) {
        const auto t0 = Clock::now();
        client->LogEvent("level_status", kParams);
        each.push_back(Seconds(Clock::now() - t0) * 1e6);
    }
    const double total = Seconds(Clock::now() - start);
    const auto flushStart = Clock::now();
    client->Flush();
    const double flush = Seconds(Clock::now() - flushStart);
    std::sort(each.begin(), each.end());
    std::printf(
        "append on the main thread: mean %.2f us, median %.2f us, p99 %.2f us, max %.1f us "
        "per event (%d events, goal < 20 us)\n",
        total / kEvents * 1e6, each[kEvents / 2], each[kEvents * 99 / 100], each.back(), kEvents);
    std::printf("  (the writer needed %.1f ms more to commit the last of them)\n", flush * 1e3);
}

void DurableRate() {
    TempDir tmp;
    auto client = Open(tmp.dir);
    for (int burst : {1, 100, 10000}) {
        const int rounds = burst == 1 ? 300 : burst == 100 ? 50 : 3;
        const auto start = Clock::now();
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < burst; ++i)
                client->LogEvent("level_status", kParams);
            client->Flush();  // durable: committed with synchronous=FULL
        }
        const double s = Seconds(Clock::now() - start);
        std::printf("durably written: %.0f events/s in bursts of %d (flush after each burst)\n",
                    burst * rounds / s, burst);
    }
}

void UploadThroughput() {
    httplib::Server server;
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listen([&] { server.listen_after_bind(); });

    TempDir tmp;
    auto client = Open(tmp.dir);
    constexpr int kEvents = 10000;
    for (int i = 0; i < kEvents; ++i)
        client->LogEvent("level_status", kParams);
    client->Flush();

    platform::UploaderDef def;
    def.config.analyticsEndpoint = "http://127.0.0.1:" + std::to_string(port);
    def.config.firebaseAppId = "bench";
    def.config.apiSecret = "bench";
    def.config.maxRequestsPerMinute = 1 << 30;
    def.outbox = std::shared_ptr<platform::Outbox>(client, &client->outbox());
    def.http = platform::MakeHttplibClient();
    platform::UploaderCore core(std::move(def));
    const auto start = Clock::now();
    for (int i = 0; i < kEvents && core.Step(0) == 0; ++i) {
    }
    const double s = Seconds(Clock::now() - start);
    std::printf(
        "upload to a local server: %.0f events/s, %.0f requests/s (%d requests of up to "
        "25 events, each acknowledged and marked sent)\n",
        kEvents / s, core.requestsSent() / s, core.requestsSent());
    std::printf("  pending afterwards: %lld\n",
                static_cast<long long>(client->outbox().CountPending().value()));
    server.stop();
    listen.join();
}

// A server on 127.0.0.1 whose every answer is 30 s away (or until stopped).
struct SlowServer {
    httplib::Server server;
    std::atomic<bool> release{false};
    std::atomic<int> requests{0};
    int port = 0;
    std::thread thread;
    SlowServer() {
        server.Post(".*", [this](const httplib::Request&, httplib::Response& res) { Hold(res); });
        server.Get(".*", [this](const httplib::Request&, httplib::Response& res) { Hold(res); });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~SlowServer() {
        release = true;
        server.stop();
        thread.join();
    }
    void Hold(httplib::Response& res) {
        ++requests;
        for (int i = 0; i < 3000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = 204;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// What the game's quit does with the network: every request in flight is
// abandoned, then each client is closed (the uploader, the remote-config
// fetch, the location lookup's worker).
void QuitUnderSlowEndpoints() {
    std::vector<double> ms;
    for (int round = 0; round < 5; ++round) {
        SlowServer analytics, remote, geo;
        TempDir tmp;
        platform::DesktopTelemetryDef def;
        def.dataDir = tmp.dir;
        def.config.analyticsEndpoint = analytics.url();
        def.config.firebaseAppId = "bench";
        def.config.apiSecret = "bench";
        def.config.batchDelaySeconds = 0.01;
        auto telemetry = platform::DesktopTelemetry::Open(def);
        if (!telemetry) {
            std::fprintf(stderr, "%s\n", telemetry.error().c_str());
            std::exit(1);
        }
        (*telemetry)->LogEvent("level_status", kParams);
        platform::DesktopRemoteConfigDef rc;
        rc.settings.endpoint = remote.url() + "/v1/projects/p/namespaces/firebase:fetch";
        auto config = std::make_unique<platform::DesktopRemoteConfig>(rc);
        config->Fetch({});
        auto http = platform::MakeHttplibClient();
        std::thread lookup([&] { (void)http->Send({"GET", geo.url() + "/json", {}, {}, ""}); });
        for (int i = 0;
             i < 1000 && (analytics.requests == 0 || remote.requests == 0 || geo.requests == 0);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = Clock::now();
        platform::AbandonRequestsInFlight();
        lookup.join();
        config.reset();
        telemetry->reset();
        ms.push_back(Seconds(Clock::now() - start) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "quit with three requests in flight, each answered only after 30 s: median %.1f ms, "
        "max %.1f ms (5 rounds, goal < 500 ms)\n",
        ms[ms.size() / 2], ms.back());
}

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    AppendCost();
    DurableRate();
    UploadThroughput();
    QuitUnderSlowEndpoints();
    return 0;
}
