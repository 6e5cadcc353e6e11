#pragma once
// What the game's analytics and attribution code needs of the phone's
// analytics SDK (Firebase Analytics) and attribution SDK (Adjust). The
// desktop versions (desktop_telemetry.h) keep every call in the outbox and
// upload it when an endpoint is configured; the default versions drop calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/event_limits.h"

namespace platform {

// The result of the SDK's dependency check: "available" or an error status.
struct DependencyStatus {
    bool available = false;
    std::string status;      // "available", or why not
    bool configured = true;  // false: no endpoint is set (the usual desktop case, not a fault)
};
using DependencyCallback = std::function<void(const DependencyStatus&)>;

class IAnalyticsClient {
  public:
    virtual ~IAnalyticsClient() = default;
    // Checks asynchronously; `done` may run on a worker thread.
    virtual void CheckDependencies(DependencyCallback done) = 0;
    virtual void LogEvent(const std::string& name, const EventParams& params) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    // The device's unique identifier as the game sees it.
    virtual std::string DeviceId() = 0;
};

// One ad-revenue record of the attribution SDK (Adjust's AdjustAdRevenue).
struct AdRevenueRecord {
    std::string source;  // "applovin_max_sdk", "admob_sdk"
    double revenue = 0.0;
    std::string currency = "USD";
    int adImpressionsCount = 1;
    // Where the impression came from; empty: not reported (AdMob reports none).
    std::string network;
    std::string unit;
    std::string placement;
};

class IAttributionClient {
  public:
    virtual ~IAttributionClient() = default;
    // An event by the name of its configured token, with optional revenue.
    virtual void TrackEvent(const std::string& eventKey, std::optional<double> revenue = {},
                            const std::string& currency = "USD") = 0;
    virtual void TrackAdRevenue(const AdRevenueRecord& record) = 0;
};

// The clients the game uses; until installed, ones that report the SDK
// unavailable and drop every call.
IAnalyticsClient& AnalyticsClient();
IAttributionClient& AttributionClient();
void InstallAnalyticsClient(std::shared_ptr<IAnalyticsClient> client);
void InstallAttributionClient(std::shared_ptr<IAttributionClient> client);

}  // namespace platform
