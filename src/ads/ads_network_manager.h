#pragma once
// The contract between the ad controller and one ad network's adapter. An
// adapter answers a show request true only when it has a loaded ad of the
// format, and from then on owns the caller's continuation: the callback runs
// exactly once when the ad closes or fails to display (or its silence passes
// the controller's watchdog), the reward at most once, only when earned.
#include <functional>
#include <string>
#include <vector>

#include "ads/ads_status.h"

namespace InAppAdvertising {

using AdAction = std::function<void()>;

class AdsNetworkManager {
  public:
    virtual ~AdsNetworkManager() = default;

    bool UseAppOpenAds = false;
    bool UseInterstitialAds = false;
    bool UseRewardsAds = false;
    bool UseBanner = false;

    virtual void Initialization() = 0;
    virtual bool IsAdsShowing() const = 0;
    virtual bool ShowAppOpenAds(AdAction callback, const std::string& adsPosition) = 0;
    virtual bool ShowInterstitialAds(AdAction callback, const std::string& adsPosition) = 0;
    virtual bool ShowRewardsAds(AdAction callback, AdAction reward,
                                const std::string& adsPosition) = 0;
    virtual bool SetActiveBanner(bool active) = 0;
    // Row `rowIndex` of the overlay's 5-column grid: name, app-open,
    // interstitial, rewarded, banner.
    virtual void FillGUIContent(std::vector<std::vector<std::string>>& labelContent,
                                int rowIndex) const = 0;
    // The controller's watchdog: the ad this network took has said nothing
    // for too long. Treat it as failed to display; later events of it are
    // ignored.
    virtual void ShowTimedOut() {}
};

// One cell of the overlay's grid: a format object's load state and its
// count of loads ("READY [3]"); empty for a format the network has not.
template <typename Format>
std::string StatusCell(const Format* format) {
    return format ? std::string(StatusName(format->status)) + " [" +
                        std::to_string(format->loadingTime) + "]"
                  : std::string();
}

// Writes row `rowIndex` of the overlay's grid (ignored when out of range).
void FillStatusRow(std::vector<std::vector<std::string>>& labelContent, int rowIndex,
                   std::string name, std::string appOpen, std::string interstitial,
                   std::string rewarded, std::string banner);

// Runs an action the caller handed over and that must not run twice: the
// stored copy is cleared before it runs, and an exception from it is
// caught and logged (one line), never rethrown into the frame.
void RunOnce(AdAction& stored, const char* what);

}  // namespace InAppAdvertising
