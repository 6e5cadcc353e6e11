#pragma once
// The in-game face of the simulated ads (layouts/ad_screens.json): the
// full-screen ad over the board (interstitial and app-open: the close button
// "btnCloseAd" comes after the countdown; rewarded: the reward comes when the
// countdown ends, closing early pays nothing), the loading shield while an
// ad opens, and the banner strip at the bottom. Reads the simulation each
// frame; taps answer it. An ad that left the screen without its SDK saying
// so stays up with its close button, whatever the SDK does, and that button
// settles it with the controller: the player is never left behind the shield.
#include <optional>

#include "engine/behaviour.h"
#include "engine/node.h"
#include "platform/ads_sim/ads_simulation.h"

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

    // An ad the SDK has not reported closed this long after it left the
    // screen is shown again with its close button (beyond the controller's
    // delay before its after-ad step).
    static constexpr double kSilentSeconds = 0.5;

  private:
    void OnClose();
    // The ad of the controller's current request, as last seen on screen.
    std::optional<platform::SimScreen> lastScreen_;
    double goneAt_ = -1;  // when it left the screen (-1: on screen or none)
};

// Builds the ad screens on the canvas, above everything built before: each
// scene builds its own last. Null, with the layout error reported, when the
// file is broken.
AdScreenView* BuildAdScreens(engine::Engine& e);

}  // namespace InAppAdvertising
