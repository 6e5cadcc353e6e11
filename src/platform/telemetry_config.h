#pragma once
// Deployment values of the analytics, attribution and remote-configuration
// clients, from assets/config/telemetry.json and remote_config.json. Ids,
// secrets and tokens live only here and are never written to the log.
#include <map>
#include <string>

namespace platform {

struct TelemetryConfig {
    // GA4 Measurement Protocol: POST {analyticsEndpoint}/mp/collect
    std::string analyticsEndpoint;
    std::string firebaseAppId;
    std::string apiSecret;
    // Adjust server-to-server: POST {attributionEndpoint}/event and /ad_revenue
    std::string attributionEndpoint;
    std::string appToken;
    std::string environment = "sandbox";
    std::map<std::string, std::string> eventTokens;  // event key -> Adjust token

    int maxUnsentRows = 10000;
    int keepDoneRows = 2000;
    int maxRequestsPerMinute = 10;
    double batchDelaySeconds = 2.0;
    double connectTimeoutSeconds = 5.0;
    double readTimeoutSeconds = 10.0;
    double maxBackoffSeconds = 3600.0;
};

struct RemoteConfigSettings {
    std::string endpoint;  // the full fetch URL
    std::string apiKey;
    std::string appId;
    std::string sdkVersion = "watersort-desktop-1";
    double timeoutSeconds = 5.0;
};

// Reads the files; a non-empty `endpointOverride` replaces both the analytics
// and the attribution endpoint (the game's and tools' --telemetry-endpoint).
TelemetryConfig LoadTelemetryConfig(const std::string& endpointOverride = {});
RemoteConfigSettings LoadRemoteConfigSettings(const std::string& endpointOverride = {});

// A URL without its query, for log lines (queries carry secrets).
std::string UrlForLog(const std::string& url);

}  // namespace platform
