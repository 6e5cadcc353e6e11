#pragma once
// The in-game face of the simulated ads (layouts/ad_screens.json): the
// full-screen ad over the board (interstitial and app-open: the close button
// "btnCloseAd" comes after the countdown; rewarded: the reward comes when the
// countdown ends, closing early pays nothing), the loading shield while an
// ad opens, and the banner strip at the bottom. Reads the simulation each
// frame; taps answer it.
#include "engine/behaviour.h"
#include "engine/node.h"

namespace engine {
class Engine;
}

namespace InAppAdvertising {

class AdScreenView : public engine::BehaviourOf<AdScreenView> {
  public:
    engine::NodeId adScreen, txtAdTitle, txtAdNetwork, txtAdCountdown, btnCloseAd;
    engine::NodeId objLoadingAdsShield, adBanner, txtAdBanner;

    void Start() override;
    void Update(float dt) override;
    const char* TypeName() const override { return "AdScreenView"; }
};

// Builds the ad screens on the canvas, above everything built before: each
// scene builds its own last. Null, with the layout error reported, when the
// file is broken.
AdScreenView* BuildAdScreens(engine::Engine& e);

}  // namespace InAppAdvertising
