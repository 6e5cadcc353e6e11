#pragma once
// The desktop analytics, attribution and remote-configuration clients of one
// run of the game, installed for the game's code to find.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <string>

struct TelemetryArgs {
    std::string telemetryEndpoint;     // overrides assets/config/telemetry.json
    std::string remoteConfigEndpoint;  // overrides assets/config/remote_config.json
};

void AddTelemetryOptions(CLI::App& app, TelemetryArgs& args);

class TelemetrySession {
  public:
    virtual ~TelemetrySession() = default;  // commits the outbox, uninstalls the clients
    // Builds without threads: the upload's step, called every frame.
    virtual void Step(double /*utcNow*/) {}
};

// Opens the outbox in `dataDir` and installs the clients. Nothing waits on the
// network: every record is kept in the outbox from the first frame on, and the
// upload starts on its own once the endpoint answers. An outbox that cannot
// be opened is logged and the game runs without analytics (never an error for
// the player).
std::unique_ptr<TelemetrySession> StartTelemetry(const std::filesystem::path& dataDir,
                                                 const TelemetryArgs& args);
