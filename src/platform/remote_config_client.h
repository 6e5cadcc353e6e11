#pragma once
// What the game needs of the phone's remote-configuration SDK (Firebase
// Remote Config): a dependency check, a fetch that always asks the server,
// activation of the fetched values and reading a value by key. The desktop
// version speaks the REST fetch shape over HTTP (POST …/namespaces/firebase:fetch).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/analytics_client.h"
#include "platform/http_client.h"
#include "platform/telemetry_config.h"

namespace platform {

enum class RemoteConfigState { Update, NoChange, NoTemplate, EmptyConfig };
const char* StateName(RemoteConfigState state);

using RemoteEntries = std::map<std::string, std::string>;

struct RemoteConfigFetch {
    bool ok = false;
    std::string error;  // when not ok
    RemoteConfigState state = RemoteConfigState::NoTemplate;
    RemoteEntries entries;  // the template's values (for NO_CHANGE: the cached ones)
};
using FetchCallback = std::function<void(const RemoteConfigFetch&)>;

class IRemoteConfigClient {
  public:
    virtual ~IRemoteConfigClient() = default;
    virtual void CheckDependencies(DependencyCallback done) = 0;
    // Asks the server (no cache expiration); `done` may run on a worker thread.
    virtual void Fetch(FetchCallback done) = 0;
    // Makes the last successful fetch's values the active ones; done when it returns.
    virtual void Activate() = 0;
    // The active value of a key; "" when absent.
    virtual std::string GetValue(const std::string& key) = 0;
};

IRemoteConfigClient& RemoteConfigClient();
void InstallRemoteConfigClient(std::shared_ptr<IRemoteConfigClient> client);

// Parses a fetch answer strictly: a JSON object whose "state" is one of the
// four states and whose "entries" (if any) is an object of strings.
base::Result<RemoteConfigFetch> ParseFetchAnswer(const std::string& body);

// The cached template beside the settings: "remote_config.json" in the data folder.
inline constexpr const char* kRemoteConfigCacheFile = "remote_config.json";

struct DesktopRemoteConfigDef {
    RemoteConfigSettings settings;
    std::filesystem::path dataDir;  // for the cache file; empty: no cache
    std::string appInstanceId;
    std::string languageCode = "en";
    std::shared_ptr<IHttpClient> http;  // null: cpp-httplib with the configured timeout
};

class DesktopRemoteConfig final : public IRemoteConfigClient {
  public:
    explicit DesktopRemoteConfig(DesktopRemoteConfigDef def);
    ~DesktopRemoteConfig() override;  // abandons a fetch in flight, then ends its worker

    void CheckDependencies(DependencyCallback done) override;
    void Fetch(FetchCallback done) override;
    void Activate() override;
    std::string GetValue(const std::string& key) override;

    // The fetch itself, on the caller's thread (tools, and the worker), with a
    // blocking client (the browser's answers later: Fetch).
    RemoteConfigFetch FetchNow();
    std::string CachedEtag();

  private:
    void Spawn(std::function<void()> work);
    // Starts the fetch; `then` gets the outcome: before this returns with a
    // blocking client, later (on the main thread) with the browser's.
    void FetchThen(std::function<void(const RemoteConfigFetch&)> then);

    DesktopRemoteConfigDef def_;
    std::mutex mutex_;
    RemoteEntries fetched_;
    bool hasFetched_ = false;
    RemoteEntries active_;
    std::vector<std::thread> workers_;
    std::shared_ptr<HttpCancel> cancel_ = std::make_shared<HttpCancel>();
};

// The language code the fetch sends, from the locale ("de_DE.UTF-8" -> "de-DE"), else "en".
std::string SystemLanguageCode();

}  // namespace platform
