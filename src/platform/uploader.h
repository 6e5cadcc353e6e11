#pragma once
// Sends the outbox: analytics rows to the GA4 Measurement Protocol (app
// stream), attribution rows to Adjust's server-to-server API. A row is marked
// sent only after a 2xx answer, so a kill mid-upload resends it (with the same
// row id) rather than losing it. 429, 5xx and transport failures back off
// exponentially with jitter; other answers drop the rows with one log line.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http_client.h"
#include "platform/outbox.h"
#include "platform/telemetry_config.h"

namespace platform {

inline constexpr size_t kMaxEventsPerRequest = 25;

// The request bodies, from rows (pure; tests check the shapes).
HttpRequest BuildGa4Request(const TelemetryConfig& config, const std::string& appInstanceId,
                            const std::vector<OutboxRow>& events,
                            const std::map<std::string, std::string>& userState);
// Nullopt-like error when the row's event token is not configured.
base::Result<HttpRequest> BuildAdjustRequest(const TelemetryConfig& config,
                                             const std::string& appInstanceId,
                                             const OutboxRow& row);

struct UploaderDef {
    TelemetryConfig config;
    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<IHttpClient> http;
    // Monotonic seconds; the threaded uploader uses the steady clock.
    std::function<double()> now;
    // Uniform in [0, 1); jitter of the backoff.
    std::function<double()> random;
};

// One step of the upload, driven by whoever owns the clock: a worker thread
// on the desktop, a test with a hand-driven clock.
class UploaderCore {
  public:
    explicit UploaderCore(UploaderDef def);

    // Sends what is due at `now` (at most one request per channel); returns
    // the seconds until the next step is worth running (0: more is waiting).
    double Step(double now);

    struct ChannelState {
        double nextAt = 0;  // no request before this time
        int failures = 0;   // consecutive retriable failures
    };
    const ChannelState& analytics() const { return channels_[0]; }
    const ChannelState& attribution() const { return channels_[1]; }
    int requestsSent() const { return requests_; }

  private:
    enum class Outcome { Idle, Sent, Retry, Dropped };
    Outcome StepAnalytics();
    Outcome StepAttribution();
    Outcome Finish(int channel, const base::Result<HttpResponse>& res,
                   const std::vector<int64_t>& ids, double now);

    UploaderDef def_;
    std::string appInstanceId_;
    ChannelState channels_[2];
    std::deque<double> recent_;  // request times within the last minute
    double now_ = 0;
    int requests_ = 0;
};

// The desktop uploader: UploaderCore on a worker thread.
class ThreadedUploader {
  public:
    explicit ThreadedUploader(UploaderDef def);
    ~ThreadedUploader();  // stops after the request in flight, if any
    ThreadedUploader(const ThreadedUploader&) = delete;
    ThreadedUploader& operator=(const ThreadedUploader&) = delete;

    // New rows were committed: upload after the batching delay.
    void Poke();

  private:
    void Run();

    double batchDelay_;
    UploaderCore core_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool poked_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace platform
