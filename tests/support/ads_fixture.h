#pragma once
// The ad controller with both adapters on the simulated networks, driven by
// a hand clock: Advance(s) moves the clock and runs the dispatcher's queue
// frame by frame (1/60 s). The controller's steps are bound to `adsNode`, the
// stand-in of its scene object in an engine that never steps; `sceneNode`
// stands for a scene object that asks for ads. Header-only: only suites that
// link the ads module include it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/admob/admob_network_manager.h"
#include "ads/iaa_controller.h"
#include "ads/max/max_network_manager.h"
#include "core/main_thread_dispatcher.h"
#include "engine/engine.h"
#include "platform/ads_sim/ads_simulation.h"
#include "support/recording_telemetry.h"
#include "support/test_support.h"

namespace test_support {

class AdsFixture : public MemorySettingsFixture {
  protected:
    double clock = 0;
    double utc = 1.7e9;
    core::MainThreadDispatcher dispatcher{[this] { return clock; }};
    platform::SimConfig sim;
    bool threadedWorker = false;
    InAppAdvertising::AdGateValues gate{1, 4, 60};
    int level = 10;
    bool removeAds = false;
    int fullAds = 0, rewardAds = 0;
    bool vietnam = false;
    bool shield = false;
    std::vector<std::string> adStatus;    // "action position result"
    std::vector<std::string> adInternet;  // status_internet of each, "NONE" when unset
    bool watchdogWaitsOnScreen = false;   // the game's hook: no watchdog while on screen
    std::vector<std::string> milestones;
    std::vector<std::string> messages;  // the controller's toasts
    // Priority table: app-open AdMob, interstitial MAX, rewarded MAX then AdMob, banner MAX.
    std::vector<int32_t> table{-100, 1, 0, -99, 0, 1, 0, -99};
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    engine::Engine scene{engine::EngineDef{.loadAssets = false}};
    engine::NodeId adsNode = scene.CreateNode("IAAController");
    engine::NodeId sceneNode = scene.CreateNode("GameplayManager");

    std::shared_ptr<platform::SimWorker> worker;
    std::unique_ptr<platform::AdsSimulation> simulation;
    std::unique_ptr<InAppAdvertising::IAAController> controller;
    std::unique_ptr<InAppAdvertising::Max::MaxNetworkManager> max;
    std::unique_ptr<InAppAdvertising::AdMob::AdMobNetworkManager> admob;

    void SetUp() override {
        MemorySettingsFixture::SetUp();
        platform::InstallAnalyticsClient(telemetry);
        platform::InstallAttributionClient(telemetry);
        dispatcher.SetReady(true);
        for (auto& n : sim.formats)
            for (auto& f : n)
                f.loadLatency = 1.0;
        sim.At(platform::SimNetwork::Max, platform::SimFormat::Interstitial).networkName =
            "AppLovin";
    }
    void TearDown() override {
        if (worker)
            worker->WaitIdle();
        max.reset();
        admob.reset();
        controller.reset();
        simulation.reset();
        worker.reset();
        platform::InstallAnalyticsClient(nullptr);
        platform::InstallAttributionClient(nullptr);
        MemorySettingsFixture::TearDown();
    }

    // Builds and starts everything with the current settings.
    void Boot(float watchdog = 120.0f) {
        worker = std::make_shared<platform::SimWorker>(threadedWorker);
        simulation = std::make_unique<platform::AdsSimulation>(sim, dispatcher, worker);
        InAppAdvertising::IAAControllerDef d;
        d.dispatcher = &dispatcher;
        d.gateValues = [this] { return gate; };
        d.profileLevel = [this] { return level; };
        d.buyRemoveAds = [this] { return removeAds; };
        d.addCountFullAds = [this] { return ++fullAds; };
        d.addCountRewardAds = [this] { return ++rewardAds; };
        d.setLoadingShield = [this](bool on) { shield = on; };
        d.showMessage = [this](const std::string& text) { messages.push_back(text); };
        d.logAdStatus = [this](const Analytics::Feature_AD_STATUS& r) {
            std::string line;
            for (const auto& p : r.Properties())
                if (std::string_view(p.name) == "action_name" ||
                    std::string_view(p.name) == "status_Ad_position" ||
                    std::string_view(p.name) == "status_result")
                    line += (line.empty() ? "" : " ") + p.value.value_or("");
            adStatus.push_back(line);
            for (const auto& p : r.Properties())
                if (std::string_view(p.name) == "status_internet")
                    adInternet.push_back(p.value.value_or(""));
        };
        if (watchdogWaitsOnScreen)
            d.adOnScreen = [this] { return simulation->Screen().has_value(); };
        d.logMilestone = [this](Analytics::ML_EVENT_TYPE e) {
            milestones.push_back(Analytics::MemberName(e));
        };
        d.activeNetwork = table;
        d.showWatchdogSeconds = watchdog;
        controller = std::make_unique<InAppAdvertising::IAAController>(d);
        controller->SetOwner(scene.OwnerOf(adsNode));
        InAppAdvertising::Max::MaxNetworkDef md;
        md.sdk = simulation->Max();
        md.m_AndroidInterstitialAdUnitId = "max-inter";
        md.m_AndroidRewardedAdUnitId = "max-reward";
        md.m_AndroidBannerAdUnitId = "max-banner";
        md.m_Network_AdMob = {"Google AdMob"};
        md.ID_Admob_Bidding = {"bid-1", "bid-2"};
        max = std::make_unique<InAppAdvertising::Max::MaxNetworkManager>(*controller, md);
        InAppAdvertising::AdMob::AdMobNetworkDef ad;
        ad.sdk = simulation->AdMob();
        ad.bannerUnitId = "admob-banner";
        ad.appOpenUnitId = "admob-open";
        ad.isLocationVietNam = [this] { return vietnam; };
        ad.utcNow = [this] { return utc; };
        admob = std::make_unique<InAppAdvertising::AdMob::AdMobNetworkManager>(*controller, ad);
        controller->SetNetworks({max.get(), admob.get()});
        controller->Start();
    }

    // Frames of 1/60 s; the worker's answers are waited for in each.
    void Advance(double seconds) {
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock += 1.0 / 60.0;
            utc += 1.0 / 60.0;
            if (worker)
                worker->WaitIdle();
            dispatcher.Update(1.0 / 60.0);
        }
        if (worker)
            worker->WaitIdle();
        dispatcher.Update(0);
    }

    InAppAdvertising::AdAction Count(int& n) {
        return [&n] { ++n; };
    }
};

}  // namespace test_support
