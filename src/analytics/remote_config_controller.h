#pragma once
// The tunable values of the ad system, three of them fetched from remote
// configuration at start and cached in the settings store for runs without
// a successful fetch. The last controller to wake is Instance().
#include <cstdint>
#include <optional>
#include <string>

#include "engine/behaviour.h"
#include "platform/analytics_client.h"
#include "platform/remote_config_client.h"

namespace Analytics {

class RemoteConfigController : public engine::BehaviourOf<RemoteConfigController> {
  public:
    // The registered controller (the last to wake), or null once it has gone.
    static RemoteConfigController* Instance() { return instance_.Get(); }

    bool IsFetch = false;
    int32_t timeAdsForce = 30;
    int32_t levelUnlockAds = 4;
    int32_t fullads_enable = 0;  // scene setting (assets/config/remote_config.json "scene")
    int32_t ads_interval = 60;
    int32_t startapp_enable = 1;
    int32_t time_load_startapp = 7;
    bool isFirebaseInitialized = false;
    float taichi_threshold = 10.0f;

    void Fetch();
    static std::string GetValue(const std::string& key);
    void LoadDefaultValue();
    void RefrectProperties();

    void Awake() override;
    void Start() override;
    const char* TypeName() const override { return "RemoteConfigController"; }

    // The continuations, on the main thread.
    void OnDependencies(const platform::DependencyStatus& status);
    void OnFetched(const platform::RemoteConfigFetch& result);

    // Reads the scene settings (fullads_enable ...) from the configuration.
    void LoadSceneSettings();

  private:
    static inline engine::Ref<RemoteConfigController> instance_;
};

// A remote value as a finite number, or nullopt for anything else (text,
// NaN, infinity, hexadecimal, an empty string).
std::optional<double> ParseRemoteNumber(const std::string& text);

// Creates the controller's scene object unless one exists.
void EnsureRemoteConfigController(engine::Engine& e);

}  // namespace Analytics
