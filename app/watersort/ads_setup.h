#pragma once
// The ad system of the game: the simulated networks (--ads-sim FILE), the
// adapters and the controller, wired to the profile and the device.
#include <memory>
#include <string>

#include "ads/ads_system.h"

namespace CLI {
class App;
}

struct AdsArgs {
    std::string simConfig;    // --ads-sim FILE
    std::string geoEndpoint;  // --geo-endpoint URL ("" given: no lookup)
    bool geoEndpointGiven = false;
};
void AddAdsOptions(CLI::App& app, AdsArgs& args);

// Null with a message on stderr when the simulation's configuration is bad.
std::unique_ptr<InAppAdvertising::AdsSystem> StartAds(const AdsArgs& args, bool headless);
