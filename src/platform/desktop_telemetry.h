#pragma once
// The desktop analytics and attribution clients: every call becomes a row of
// the outbox (platform/outbox.h) through the writer thread, and an uploader
// thread sends the rows when an endpoint and its credentials are configured.
#include <filesystem>
#include <memory>
#include <optional>

#include "base/result.h"
#include "platform/analytics_client.h"
#include "platform/http_client.h"
#include "platform/outbox.h"
#include "platform/outbox_writer.h"
#include "platform/telemetry_config.h"
#include "platform/uploader.h"

namespace platform {

struct DesktopTelemetryDef {
    std::filesystem::path dataDir;
    TelemetryConfig config;
    std::shared_ptr<IHttpClient> http;  // null: cpp-httplib with the configured timeouts
    bool upload = true;                 // false: keep rows, never send (tools)
};

class DesktopTelemetry final : public IAnalyticsClient, public IAttributionClient {
  public:
    static base::Result<std::shared_ptr<DesktopTelemetry>> Open(DesktopTelemetryDef def);
    ~DesktopTelemetry() override;  // commits every queued row first

    // The SDK is the outbox, which is open: "available" at once, on the
    // caller's thread. Every record is kept whatever the network does; the
    // uploader's own start-up check decides when uploading starts.
    void CheckDependencies(DependencyCallback done) override;
    void LogEvent(const std::string& name, const EventParams& params) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;
    void SetUserId(const std::string& id) override;
    std::string DeviceId() override { return installationId_; }

    void TrackEvent(const std::string& eventKey, std::optional<double> revenue,
                    const std::string& currency) override;
    void TrackAdRevenue(const AdRevenueRecord& record) override;

    // A build without threads: sends what is due (call it every frame; it
    // returns at once until the next step is worth running).
    void StepUpload(double now);
    // Returns once every call made so far is on disk.
    void Flush() { writer_->Flush(); }
    Outbox& outbox() { return *outbox_; }
    const std::string& installationId() const { return installationId_; }

  private:
    DesktopTelemetry() = default;
    void Append(OutboxKind kind, const std::string& name, base::Json params,
                std::optional<std::string> invalidReason);

    TelemetryConfig config_;
    std::shared_ptr<IHttpClient> http_;
    std::string installationId_;
    std::shared_ptr<Outbox> outbox_;
    std::unique_ptr<ThreadedUploader> uploader_;
    std::unique_ptr<UploaderCore> steppedUploader_;  // builds without threads
    double nextUploadAt_ = 0;
    std::unique_ptr<IOutboxWriter> writer_;
};

}  // namespace platform
