#pragma once
// Sends the outbox: analytics rows to the GA4 Measurement Protocol (app
// stream), attribution rows to Adjust's server-to-server API. A row is marked
// sent only after a 2xx answer, so a kill mid-upload resends it (with the same
// row id) rather than losing it. 429, 5xx and transport failures back off
// exponentially with jitter; other answers drop the rows with one log line.
// A channel whose id, secret or app token is not configured sends nothing:
// its rows wait. The analytics channel starts with the start-up check (the
// validation endpoint), retried with the same backoff. The request budget and
// the backoff live in the outbox, so a new run (the game's next launch, the
// tool's next upload) keeps them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/log.h"
#include "platform/http_client.h"
#include "platform/outbox.h"
#include "platform/telemetry_config.h"

namespace platform {

inline constexpr size_t kMaxEventsPerRequest = 25;

// The request bodies, from rows (pure; tests check the shapes).
HttpRequest BuildGa4Request(const TelemetryConfig& config, const std::string& appInstanceId,
                            const std::vector<OutboxRow>& events,
                            const std::map<std::string, std::string>& userState);
// The start-up check: an empty batch to the validation endpoint, which
// records nothing.
HttpRequest BuildGa4ValidationRequest(const TelemetryConfig& config,
                                      const std::string& appInstanceId);
// An error when the row's event token is not configured (the row waits).
base::Result<HttpRequest> BuildAdjustRequest(const TelemetryConfig& config,
                                             const std::string& appInstanceId,
                                             const OutboxRow& row);
// Whether an attribution row can be sent with this configuration.
bool HasAdjustToken(const TelemetryConfig& config, const OutboxRow& row);

// Why a channel sends nothing with this configuration ("" when it can send).
std::string AnalyticsOffReason(const TelemetryConfig& config);
std::string AttributionOffReason(const TelemetryConfig& config);

// The validation answer's "validationMessages", one line each ("fieldPath:
// description (validationCode)", escaped and cut); empty when there are none.
std::vector<std::string> ValidationMessages(const std::string& body);

struct UploaderDef {
    TelemetryConfig config;
    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<IHttpClient> http;
    // Uniform in [0, 1); jitter of the backoff.
    std::function<double()> random;
    // Tripped when the owner stops: the request in flight is abandoned (its
    // rows stay pending, to go later with the same ids) and Step returns.
    std::shared_ptr<const HttpCancel> cancel;
};

// One step of the upload, driven by whoever owns the clock: a worker thread
// on the desktop, a test with a hand-driven clock. The clock is in seconds of
// UTC time (the pacing it stores outlives the process).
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
    bool analyticsChecked() const { return checked_; }
    // The channels that may send with this configuration.
    bool analyticsOn() const { return on_[0]; }
    bool attributionOn() const { return on_[1]; }

    // A request is on its way (a client that answers later: the browser's);
    // steps until its answer comes send nothing more.
    bool inFlight() const { return pending_.has_value(); }

  private:
    enum class Outcome { Idle, Sent, Retry, Dropped, Abandoned, InFlight };
    using Answer = std::optional<base::Result<HttpResponse>>;
    // A request sent whose answer is handled at a later step.
    struct Pending {
        int channel = 0;
        bool check = false;  // the start-up check, else a batch of `ids`
        std::vector<int64_t> ids;
        std::shared_ptr<Answer> answer;  // filled by the client's callback
    };
    Outcome StepAnalytics();
    Outcome StepCheck();
    Outcome StepAttribution();
    Outcome FinishCheck(const base::Result<HttpResponse>& res);
    Outcome Finish(int channel, const base::Result<HttpResponse>& res,
                   const std::vector<int64_t>& ids);
    Outcome Backoff(int channel, const std::string& why, const HttpResponse* res,
                    base::LogLevel level);
    // Sends and handles the answer, or keeps it pending when it comes later.
    Outcome SendThen(HttpRequest req, Pending p);
    Outcome Handle(const Pending& p, const base::Result<HttpResponse>& res);
    bool Stopping() const { return def_.cancel && def_.cancel->Tripped(); }
    void LoadPacing();
    void SavePacing();

    UploaderDef def_;
    std::string appInstanceId_;
    bool on_[2] = {false, false};
    bool checked_ = false;  // the start-up check passed in this run
    bool loaded_ = false;   // the stored pacing was read (at the first step)
    ChannelState channels_[2];
    std::deque<double> recent_;  // request times within the last minute
    double now_ = 0;
    int requests_ = 0;
    std::optional<Pending> pending_;
};

// The desktop uploader: UploaderCore on a worker thread.
class ThreadedUploader {
  public:
    explicit ThreadedUploader(UploaderDef def);
    // Abandons the request in flight, if any, and stops at once.
    ~ThreadedUploader();
    ThreadedUploader(const ThreadedUploader&) = delete;
    ThreadedUploader& operator=(const ThreadedUploader&) = delete;

    // New rows were committed: upload after the batching delay.
    void Poke();

  private:
    void Run();

    std::shared_ptr<HttpCancel> cancel_ = std::make_shared<HttpCancel>();
    double batchDelay_;
    UploaderCore core_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool poked_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// UTC seconds: the uploader's clock.
double UtcSeconds();

}  // namespace platform
