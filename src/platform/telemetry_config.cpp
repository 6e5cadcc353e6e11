#include "platform/telemetry_config.h"

#include "core/config.h"

namespace platform {

namespace {

std::string TrimSlash(std::string s) {
    while (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

}  // namespace

TelemetryConfig LoadTelemetryConfig(const std::string& endpointOverride) {
    namespace cfg = core::config;
    TelemetryConfig c;
    const char* f = "telemetry";
    c.analyticsEndpoint = cfg::Get<std::string>(f, "/analytics/endpoint", "");
    c.firebaseAppId = cfg::Get<std::string>(f, "/analytics/firebaseAppId", "");
    c.apiSecret = cfg::Get<std::string>(f, "/analytics/apiSecret", "");
    c.attributionEndpoint = cfg::Get<std::string>(f, "/attribution/endpoint", "");
    c.appToken = cfg::Get<std::string>(f, "/attribution/appToken", "");
    c.environment = cfg::Get<std::string>(f, "/attribution/environment", c.environment);
    const base::Json& tokens = cfg::Find(f, "/attribution/eventTokens");
    if (tokens.is_object()) {
        for (const auto& [k, v] : tokens.items()) {
            if (v.is_string())
                c.eventTokens[k] = v.get<std::string>();
        }
    }
    c.maxUnsentRows = cfg::GetInRange<int>(f, "/outbox/maxUnsentRows", c.maxUnsentRows, 1, 1000000);
    c.keepDoneRows = cfg::GetInRange<int>(f, "/outbox/keepDoneRows", c.keepDoneRows, 0, 1000000);
    c.maxRequestsPerMinute =
        cfg::GetInRange<int>(f, "/upload/maxRequestsPerMinute", c.maxRequestsPerMinute, 1, 600);
    c.batchDelaySeconds =
        cfg::GetInRange<double>(f, "/upload/batchDelaySeconds", c.batchDelaySeconds, 0, 3600);
    c.connectTimeoutSeconds = cfg::GetInRange<double>(f, "/upload/connectTimeoutSeconds",
                                                      c.connectTimeoutSeconds, 0.1, 120);
    c.readTimeoutSeconds =
        cfg::GetInRange<double>(f, "/upload/readTimeoutSeconds", c.readTimeoutSeconds, 0.1, 120);
    c.maxBackoffSeconds =
        cfg::GetInRange<double>(f, "/upload/maxBackoffSeconds", c.maxBackoffSeconds, 1, 86400);
    if (!endpointOverride.empty()) {
        c.analyticsEndpoint = endpointOverride;
        c.attributionEndpoint = endpointOverride;
    }
    c.analyticsEndpoint = TrimSlash(c.analyticsEndpoint);
    c.attributionEndpoint = TrimSlash(c.attributionEndpoint);
    return c;
}

RemoteConfigSettings LoadRemoteConfigSettings(const std::string& endpointOverride) {
    namespace cfg = core::config;
    RemoteConfigSettings s;
    const char* f = "remote_config";
    s.endpoint = cfg::Get<std::string>(f, "/endpoint", "");
    s.apiKey = cfg::Get<std::string>(f, "/apiKey", "");
    s.appId = cfg::Get<std::string>(f, "/appId", "");
    s.sdkVersion = cfg::Get<std::string>(f, "/sdkVersion", s.sdkVersion);
    s.timeoutSeconds = cfg::GetInRange<double>(f, "/timeoutSeconds", s.timeoutSeconds, 0.1, 120);
    if (!endpointOverride.empty())
        s.endpoint = endpointOverride;
    return s;
}

std::string UrlForLog(const std::string& url) {
    return url.substr(0, url.find('?'));
}

}  // namespace platform
