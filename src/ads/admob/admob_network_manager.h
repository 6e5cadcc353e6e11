#pragma once
// The adapter for Google's AdMob SDK: app-open (usable for 4 hours after its
// load), interstitial, rewarded and the collapsible banner. AdMob answers
// loads and paid events on a worker thread: every SDK event is queued to the
// main thread before it touches a field, the controller or the caller.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_network_manager.h"
#include "platform/ads_sim/ads_sdk.h"

namespace InAppAdvertising {
class IAAController;
}

namespace InAppAdvertising::AdMob {

class AdMobNetworkManager;

// Seconds of UTC time (the app-open expiry is measured on it).
using UtcClock = std::function<double()>;

enum class FullScreenKind { AppOpen, Interstitial, Rewarded };

// One full-screen format object (AdMobAppOpenAds, AdMobInterstitialAds and
// AdMobRewardAds share their steps; `kind` picks what differs).
class AdMobFullScreenAds {
  public:
    AdMobFullScreenAds(AdMobNetworkManager& owner, FullScreenKind kind, std::string id);
    ~AdMobFullScreenAds();

    AdsStatus status = AdsStatus::NONE;
    int32_t loadingTime = 0;
    std::string m_Id;
    std::shared_ptr<platform::IAdMobFullScreenAd> m_Instance;
    double m_AppOpenAdLoadTime = -1e300;  // UTC seconds of the last successful load
    int32_t m_RetryAttempt = 0;
    std::string m_Position;
    AdAction m_CallbackOnShowAds;
    AdAction m_RewardAction;

    // LoadAppOpenAd / LoadAds.
    void LoadAds();
    bool ShowAds(AdAction callback, AdAction rewardAction, const std::string& adsPosition);
    void DestroyInstance();
    void ShowTimedOut();
    FullScreenKind kind() const { return kind_; }

  private:
    void OnLoaded(std::shared_ptr<platform::IAdMobFullScreenAd> ad, uint64_t serial);
    void OnLoadFailed(uint64_t serial);
    void ScheduleLoad(double seconds);
    void Closed();
    void FailedToShow();
    void Paid(const platform::AdMobAdValue& value);

    AdMobNetworkManager& owner_;
    FullScreenKind kind_;
    uint64_t loadSerial_ = 0;
    uint64_t showSerial_ = 0;  // which show a reward report belongs to
};

class AdMobBannerAds {
  public:
    AdMobBannerAds(AdMobNetworkManager& owner, std::string adUnitId);
    ~AdMobBannerAds();
    AdsStatus status = AdsStatus::NONE;
    int32_t loadingTime = 0;
    std::string m_AdUnitId;
    std::shared_ptr<platform::IAdMobBannerView> m_Instance;
    int32_t m_RetryAttempt = 0;
    void LoadAds();
    void DestroyInstance();
    // The request the last load sent (for tests and the overlay).
    const platform::AdMobRequest& lastRequest() const { return lastRequest_; }

  private:
    AdMobNetworkManager& owner_;
    platform::AdMobRequest lastRequest_;
    uint64_t reloadSerial_ = 0;  // one hourly reload timer, replaced at each load
    uint64_t viewSerial_ = 0;
};

struct AdMobNetworkDef {
    std::shared_ptr<platform::IAdMobSdk> sdk;
    std::string bannerUnitId;   // configuration
    std::string appOpenUnitId;  // configuration
    // Whether the player is in Vietnam (the location check); null: false.
    std::function<bool()> isLocationVietNam;
    UtcClock utcNow;  // null: the system clock
    int screenWidth = 720;
    double reloadBannerSeconds = 3600.0;
    double appOpenLifetimeSeconds = 4 * 3600.0;
};

class AdMobNetworkManager final : public AdsNetworkManager {
  public:
    AdMobNetworkManager(IAAController& controller, AdMobNetworkDef def);
    ~AdMobNetworkManager() override;

    std::string m_AdIdInterstitial, m_AdIdRewarded, m_AdIdBanner, m_AdIdOpenApp;
    std::unique_ptr<AdMobFullScreenAds> m_AppOpenAds, m_InterstitialAds, m_RewardAds;
    std::unique_ptr<AdMobBannerAds> m_BannerAds;
    bool m_IsInitialization = false;

    void Initialization() override;
    bool IsAdsShowing() const override;
    bool ShowAppOpenAds(AdAction callback, const std::string& adsPosition) override;
    bool ShowInterstitialAds(AdAction callback, const std::string& adsPosition) override;
    bool ShowRewardsAds(AdAction callback, AdAction reward,
                        const std::string& adsPosition) override;
    bool SetActiveBanner(bool active) override;
    void FillGUIContent(std::vector<std::vector<std::string>>& labelContent,
                        int rowIndex) const override;
    void ShowTimedOut() override;

    IAAController& controller() { return controller_; }
    platform::IAdMobSdk& sdk() { return *def_.sdk; }
    const AdMobNetworkDef& def() const { return def_; }
    double UtcNow() const;
    // Queues an SDK event's step to the main thread, bound to the
    // controller's scene object (IAAController::Post).
    void Post(std::function<void()> step);

  private:
    void CreateObjects();
    IAAController& controller_;
    AdMobNetworkDef def_;
};

}  // namespace InAppAdvertising::AdMob
