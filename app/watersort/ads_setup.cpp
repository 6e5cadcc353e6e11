/*
 * Adds the ad options to the command line and, once it is parsed, builds the ad system from them.
 * StartAds hands over callbacks rather than values, so the profile and the location are read when
 * they are asked for, not at startup.
 */
#include "ads_setup.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "ads/internet_connection_manager.h"
#include "base/threads.h"
#include "profile/user_data_manager.h"

// CLI11 and the callback below keep references to `args`, so it must outlive the parsing.
void AddAdsOptions(CLI::App& app, AdsArgs& args) {
    app.add_option("--ads-sim", args.simConfig,
                   "the simulated ad networks' configuration (default: config/ads_sim.json)");
    app.add_option("--geo-endpoint", args.geoEndpoint,
                   "the IP-geolocation lookup URL (default: config/ads.json geoEndpoint; empty: "
                   "no lookup)")
        ->each([&args](const std::string&) { args.geoEndpointGiven = true; });
}

std::unique_ptr<InAppAdvertising::AdsSystem> StartAds(const AdsArgs& args, bool headless) {
    // The flag tells an empty URL given on purpose, which is passed on as an override, from an
    // option left out, which changes nothing. Both statics are set before the ad system is
    // created.
    if (!args.geoEndpoint.empty() || args.geoEndpointGiven) {
        meta::InternetConnectionManagerObject::endpointOverride = args.geoEndpoint;
        meta::InternetConnectionManagerObject::overrideSet = true;
    }
    InAppAdvertising::AdsSystemDef def;
    def.simConfigPath = args.simConfig;
    // Headless runs are repeatable frame by frame: no worker thread there.
    def.workerThread = !headless && base::kHasThreads;
    auto& c = def.controller;
    c.profileLevel = [] { return UserDataManager::Instance().DataUser().level; };
    c.buyRemoveAds = [] { return UserDataManager::Instance().DataUser().buyRemoveAds; };
    c.addCountFullAds = [] {
        return UserDataManager::Instance().CountAdShown(UserDataManager::AdShown::Full);
    };
    c.addCountRewardAds = [] {
        return UserDataManager::Instance().CountAdShown(UserDataManager::AdShown::Rewarded);
    };
    def.admob.isLocationVietNam = [] { return meta::InternetConnectionManager::IsLocationVietNam; };
    auto system = InAppAdvertising::AdsSystem::Create(std::move(def));
    if (!system) {
        std::fprintf(stderr, "watersort: --ads-sim: %s\n", system.error().c_str());
        return nullptr;
    }
    return std::move(*system);
}
