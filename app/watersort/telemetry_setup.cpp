/*
 * Registers two endpoint options and turns the parsed values into a running telemetry session.
 * StartTelemetry opens the outbox first, because the remote-configuration client is given its
 * installation id, then installs each client with the platform layer. The returned session shares
 * ownership of the clients and uninstalls them when destroyed, so the caller holds it for the
 * whole run.
 */
#include "telemetry_setup.h"

#include "base/log.h"
#include "platform/desktop_telemetry.h"
#include "platform/remote_config_client.h"
#include "platform/telemetry_config.h"

void AddTelemetryOptions(CLI::App& app, TelemetryArgs& args) {
    // CLI11 binds these fields by reference and fills them during parsing, so `args` must outlive
    // the parse.
    app.add_option("--telemetry-endpoint", args.telemetryEndpoint,
                   "URL the analytics and attribution outbox is uploaded to (default: "
                   "assets/config/telemetry.json; none there: no upload)");
    app.add_option("--remote-config-endpoint", args.remoteConfigEndpoint,
                   "URL of the remote-configuration fetch (default: "
                   "assets/config/remote_config.json; none: cached values, else defaults)");
}

namespace {

class DesktopSession final : public TelemetrySession {
  public:
    std::shared_ptr<platform::DesktopTelemetry> telemetry;
    std::shared_ptr<platform::DesktopRemoteConfig> remoteConfig;

    void Step(double utcNow) override {
        // Null when the outbox could not be opened.
        if (telemetry)
            telemetry->StepUpload(utcNow);
    }

    ~DesktopSession() override {
        // Uninstall first, so game code can no longer look the clients up when the final flush
        // runs.
        platform::InstallRemoteConfigClient(nullptr);
        platform::InstallAnalyticsClient(nullptr);
        platform::InstallAttributionClient(nullptr);
        remoteConfig.reset();
        if (telemetry)
            telemetry->Flush();
    }
};

}  // namespace

std::unique_ptr<TelemetrySession> StartTelemetry(const std::filesystem::path& dataDir,
                                                 const TelemetryArgs& args) {
    auto session = std::make_unique<DesktopSession>();
    platform::DesktopTelemetryDef def;
    def.dataDir = dataDir;
    def.config = platform::LoadTelemetryConfig(args.telemetryEndpoint);
    // The first is the endpoint after config loading, the second only the command-line value.
    // Empty ones pass silently; a malformed one is logged and start-up goes on.
    const std::string* urls[] = {&def.config.analyticsEndpoint, &args.remoteConfigEndpoint};
    for (const std::string* url : urls) {
        if (!url->empty() && !platform::SplitUrl(*url))
            base::log::Error("telemetry: {} is not an http(s) URL; it will not be used",
                             platform::UrlForLog(*url));
    }
    // Stays empty if opening fails; remote configuration is still set up then.
    std::string instanceId;
    if (auto t = platform::DesktopTelemetry::Open(def)) {
        session->telemetry = *t;
        instanceId = session->telemetry->installationId();
        // One object serves both roles, hence the two uninstalls in the destructor.
        platform::InstallAnalyticsClient(session->telemetry);
        platform::InstallAttributionClient(session->telemetry);
    } else {
        base::log::Error("telemetry: {}; analytics are off for this run", t.error());
    }
    platform::DesktopRemoteConfigDef rc;
    rc.settings = platform::LoadRemoteConfigSettings(args.remoteConfigEndpoint);
    rc.dataDir = dataDir;
    rc.appInstanceId = instanceId;
    rc.languageCode = platform::SystemLanguageCode();
    session->remoteConfig = std::make_shared<platform::DesktopRemoteConfig>(std::move(rc));
    platform::InstallRemoteConfigClient(session->remoteConfig);
    return session;
}
