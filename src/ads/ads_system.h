#pragma once
// The game's ad set-up: the simulated networks (assets/config/ads_sim.json,
// or --ads-sim FILE), the MAX and AdMob adapters and the controller, built
// from assets/config/ads.json. One per process; the controller registers
// itself (IAAController::Instance) when the scene object starts it.
#include <memory>
#include <string>

#include "ads/admob/admob_network_manager.h"
#include "ads/iaa_controller.h"
#include "ads/max/max_network_manager.h"
#include "base/result.h"
#include "engine/behaviour.h"
#include "platform/ads_sim/ads_simulation.h"

namespace InAppAdvertising {

struct AdsSystemDef {
    std::string simConfigPath;  // empty: assets/config/ads_sim.json
    bool workerThread = true;   // AdMob's callbacks on a worker thread (false: no threads)
    core::MainThreadDispatcher* dispatcher = nullptr;
    // Profile, shield, reachability and location are filled by the game.
    IAAControllerDef controller;
    AdMob::AdMobNetworkDef admob;
};

// The longest a simulated full-screen ad plays: its countdown, or the
// simulated viewer's time when longer (seconds).
double LongestAdSeconds(const platform::SimConfig& sim);

class AdsSystem {
  public:
    static base::Result<std::unique_ptr<AdsSystem>> Create(AdsSystemDef def);
    ~AdsSystem();

    static AdsSystem* Instance() { return s_instance; }
    IAAController& controller() { return *controller_; }
    platform::AdsSimulation& simulation() { return *simulation_; }
    Max::MaxNetworkManager& max() { return *max_; }
    AdMob::AdMobNetworkManager& admob() { return *admob_; }
    // Starts the controller once (after the dispatcher is ready).
    void Start();
    bool started() const { return started_; }
    // The controller state as one JSON object (the headless dump).
    std::string DumpJson() const;

  private:
    AdsSystem() = default;
    static inline AdsSystem* s_instance = nullptr;
    std::shared_ptr<platform::SimWorker> worker_;
    std::unique_ptr<platform::AdsSimulation> simulation_;
    std::unique_ptr<IAAController> controller_;
    std::unique_ptr<Max::MaxNetworkManager> max_;
    std::unique_ptr<AdMob::AdMobNetworkManager> admob_;
    bool started_ = false;
};

// "IAAController": the scene object that starts the ad system once the
// dispatcher is ready and hands it the app's return to the foreground. The
// system's queued steps are bound to it (IAAController::SetOwner), so the
// system outlives it (the app ends the ad system after the engine).
// Survives scene changes; a second one removes itself.
class IAAControllerObject : public engine::BehaviourOf<IAAControllerObject> {
  public:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    const char* TypeName() const override { return "IAAController"; }

  private:
    bool owner_ = false;  // the registered one (a duplicate removes itself)
};
void EnsureAdsControllerObject(engine::Engine& e);

}  // namespace InAppAdvertising
