// The analytics outbox: main-thread cost of one event appended (validation,
// the row, the queue hand-off), events durably written per second by the
// writer thread's group commits, and upload throughput against a local
// GA4-shaped server (the request budget lifted; the game's is 10 a minute).
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "base/log.h"
#include "platform/desktop_telemetry.h"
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
                static_cast<long long>(client->outbox().CountPending()));
    server.stop();
    listen.join();
}

}  // namespace

int main() {
    base::log::SetMinLevel(base::LogLevel::Warning);
    AppendCost();
    DurableRate();
    UploadThroughput();
    return 0;
}
