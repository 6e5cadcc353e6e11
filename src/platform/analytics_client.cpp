#include "platform/analytics_client.h"

#include <mutex>

namespace platform {

namespace {

class NullAnalytics final : public IAnalyticsClient {
  public:
    void CheckDependencies(DependencyCallback done) override {
        if (done)
            done({false, "no analytics client is installed"});
    }
    void LogEvent(const std::string&, const EventParams&) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
    void SetUserId(const std::string&) override {}
    std::string DeviceId() override { return {}; }
};

class NullAttribution final : public IAttributionClient {
  public:
    void TrackEvent(const std::string&, std::optional<double>, const std::string&) override {}
    void TrackAdRevenue(const AdRevenueRecord&) override {}
};

struct Installed {
    std::shared_ptr<IAnalyticsClient> analytics = std::make_shared<NullAnalytics>();
    std::shared_ptr<IAttributionClient> attribution = std::make_shared<NullAttribution>();
};

Installed& Get() {
    static Installed installed;
    return installed;
}

}  // namespace

IAnalyticsClient& AnalyticsClient() {
    return *Get().analytics;
}
IAttributionClient& AttributionClient() {
    return *Get().attribution;
}
void InstallAnalyticsClient(std::shared_ptr<IAnalyticsClient> client) {
    Get().analytics = client ? std::move(client) : std::make_shared<NullAnalytics>();
}
void InstallAttributionClient(std::shared_ptr<IAttributionClient> client) {
    Get().attribution = client ? std::move(client) : std::make_shared<NullAttribution>();
}

}  // namespace platform
