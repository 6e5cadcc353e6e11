// watersort-tools ads simulate --config F --seconds S [--every N]
// Runs the ad controller and both simulated networks without the game, on a
// clock of its own (no waiting), asking for an interstitial and a rewarded
// ad every N seconds, and prints the request log: a designer's check of a
// simulation configuration.
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "ads/admob/admob_network_manager.h"
#include "ads/iaa_controller.h"
#include "ads/max/max_network_manager.h"
#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "platform/ads_sim/ads_simulation.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace ads_command {

struct Options {
    std::string action;
    std::string config;
    double seconds = 300;
    double every = 30;
};

int Simulate(const Options& o) {
    auto config = platform::LoadSimConfig(o.config);
    if (!config) {
        std::fprintf(stderr, "watersort-tools ads: %s\n", config.error().c_str());
        return tools_app::kExitBadInput;
    }
    core::InstallSettings(core::MakeMemorySettingsStore());
    double now = 0;
    core::MainThreadDispatcher d([&now] { return now; });
    d.SetReady(true);
    auto worker = std::make_shared<platform::SimWorker>(false);
    platform::AdsSimulation sim(*config, d, worker);
    std::vector<std::string> lines;
    auto note = [&](const std::string& s) { lines.push_back(fmt::format("{:8.2f} {}", now, s)); };
    InAppAdvertising::IAAControllerDef def;
    def.dispatcher = &d;
    def.gateValues = [] { return InAppAdvertising::AdGateValues{1, 0, 60}; };
    def.profileLevel = [] { return 99; };
    def.logAdStatus = [&](const Analytics::Feature_AD_STATUS& r) {
        std::string line = "ad_status";
        for (const auto& p : r.Properties())
            if (p.value && *p.value != "NONE" && std::string_view(p.name) != "eventName")
                line += " " + *p.value;
        note(line);
    };
    def.logMilestone = [&](Analytics::ML_EVENT_TYPE e) { note(Analytics::MemberName(e)); };
    def.activeNetwork = {-100, 1, 0, -99, 0, 1, 0, 1};  // both networks wherever they can serve
    InAppAdvertising::IAAController controller(def);
    InAppAdvertising::Max::MaxNetworkDef md;
    md.sdk = sim.Max();
    md.m_AndroidInterstitialAdUnitId = "max-interstitial";
    md.m_AndroidRewardedAdUnitId = "max-rewarded";
    md.m_AndroidBannerAdUnitId = "max-banner";
    InAppAdvertising::Max::MaxNetworkManager max(controller, md);
    InAppAdvertising::AdMob::AdMobNetworkDef ad;
    ad.sdk = sim.AdMob();
    ad.bannerUnitId = "admob-banner";
    ad.appOpenUnitId = "admob-app-open";
    ad.utcNow = [&now] { return 1.7e9 + now; };
    InAppAdvertising::AdMob::AdMobNetworkManager admob(controller, ad);
    controller.SetNetworks({&max, &admob});
    // The controller's steps are bound to a scene object; here an engine that
    // never steps holds the one node they need.
    engine::Engine scene(engine::EngineDef{.loadAssets = false});
    controller.SetOwner(scene.OwnerOf(scene.CreateNode("IAAController")));
    controller.Start();

    int rewards = 0;
    double nextRequest = o.every;
    double closeAt = -1;
    const double frame = 1.0 / 60.0;
    for (long i = 0; now < o.seconds; ++i) {
        now += frame;
        d.Update(frame);
        if (now >= nextRequest) {
            nextRequest += o.every;
            note("request interstitial full_endgame");
            controller.ShowInterstitialAds(nullptr, "full_endgame", false);
            note("request rewarded ra_undo");
            controller.ShowRewardAds(
                nullptr, [&] { ++rewards, note("reward paid"); }, "ra_undo");
        }
        // A configuration that waits for the player: this viewer watches
        // every ad to its end and closes it half a second later.
        if (auto s = sim.Screen()) {
            const auto& fc = config->At(s->network, s->format);
            if (fc.viewerSeconds < 0 && closeAt < 0)
                closeAt = s->shownAt + s->countdown + 0.5;
            if (closeAt >= 0 && now >= closeAt) {
                sim.WatchToEnd();
                closeAt = -1;
            }
        } else {
            closeAt = -1;
        }
    }
    for (const std::string& l : sim.Log())
        lines.push_back(l);
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::stod(a) < std::stod(b);
    });
    for (const std::string& l : lines)
        std::printf("%s\n", l.c_str());
    auto& store = core::Settings();
    std::printf("rewards paid: %d\nrevenue: total %.6f USD (AdMob app-open %.6f, banner %.6f)\n",
                rewards, store.GetFloat("Total_Revenue", 0),
                store.GetFloat("Total_Revenue_OpenAd", 0),
                store.GetFloat("Total_Revenue_BannerAd", 0));
    core::InstallSettings(nullptr);
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "ads", "run the ad controller on the simulated networks", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("action", o->action, "simulate")
            ->required()
            ->check(CLI::IsMember({"simulate"}));
        cmd.add_option("--config", o->config, "the simulation's JSON file (as ads_sim.json)")
            ->required();
        cmd.add_option("--seconds", o->seconds, "seconds of simulated time (default 300)")
            ->check(CLI::Range(0.0, 86400.0));
        cmd.add_option("--every", o->every,
                       "seconds between the interstitial and rewarded requests (default 30)")
            ->check(CLI::Range(1.0, 86400.0));
        return [o] { return Simulate(*o); };
    });

}  // namespace ads_command
}  // namespace
