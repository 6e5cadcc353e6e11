#pragma once
// The adapter for the AppLovin MAX mediation SDK: interstitials, rewarded
// ads and the banner. MAX has no app-open format: an app-open request shows
// an interstitial. MAX delivers its events on the main thread; the adapter's
// own delayed steps are the controller's (IAAController::Post), bound to its
// scene object.
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_network_manager.h"
#include "platform/ads_sim/ads_sdk.h"

namespace InAppAdvertising {
class IAAController;
}

namespace InAppAdvertising::Max {

class MaxNetworkManager;

class MaxBaseAds {
  public:
    MaxBaseAds(MaxNetworkManager& owner, std::string adUnitId);
    virtual ~MaxBaseAds() = default;

    AdsStatus status = AdsStatus::NONE;
    int32_t loadingTime = 0;
    int32_t m_RetryAttempt = 0;
    std::string m_AdUnitId;
    AdAction m_CallbackOnShowAds;
    std::string m_Position;

    virtual void OnFailedDisplayAds() = 0;
    virtual void OnHideDisplayAds() = 0;
    virtual void LoadAds() = 0;

    void OnAdLoadedEvent();
    void OnAdLoadFailedEvent();
    void OnAdFailedToDisplayEvent();
    void OnHiddenEvent();
    void ExecuteCallBack();
    void ShowTimedOut();

  protected:
    // Loads again after `seconds` on the dispatcher, unless a newer load
    // replaced this one.
    void ScheduleLoad(double seconds);
    bool LoadGate();  // the shared first steps of LoadAds; true: ask the SDK
    void Open(bool withShield);
    MaxNetworkManager& owner_;
    uint64_t loadSerial_ = 0;
};

class MaxInterstitialAds final : public MaxBaseAds {
  public:
    MaxInterstitialAds(MaxNetworkManager& owner, std::string adUnitId);
    bool ShowAds(AdAction callback, const std::string& adsPosition);
    void OnFailedDisplayAds() override;
    void OnHideDisplayAds() override;
    void LoadAds() override;
};

class MaxRewardAds final : public MaxBaseAds {
  public:
    MaxRewardAds(MaxNetworkManager& owner, std::string adUnitId);
    AdAction m_RewardAction;
    bool ShowAds(AdAction callback, AdAction rewardAction, const std::string& adsPosition);
    void OnFailedDisplayAds() override;
    void OnHideDisplayAds() override;
    void LoadAds() override;
    void RewardOnRewardedAdReceivedRewardEvent();
    void Reward();
};

class MaxBannerAds {
  public:
    MaxBannerAds(MaxNetworkManager& owner, std::string adUnitId);
    AdsStatus status = AdsStatus::NONE;
    int32_t loadingTime = 0;  // successful loads
    std::string m_AdUnitId;
    int32_t m_RetryAttempt = 0;
    void InitBanner();
    void LoadAds();
    void SetActiveBanner(bool active);
    void OnLoaded();
    void OnLoadFailed();

  private:
    MaxNetworkManager& owner_;
};

struct MaxNetworkDef {
    std::shared_ptr<platform::IMaxSdk> sdk;
    std::string m_MaxSdkKey;
    std::vector<std::string> m_Network_AdMob;
    std::string m_AndroidInterstitialAdUnitId;
    std::string m_AndroidRewardedAdUnitId;
    std::string m_AndroidBannerAdUnitId;
    std::vector<std::string> ID_Admob_Bidding;  // two AdMob unit ids
};

class MaxNetworkManager final : public AdsNetworkManager {
  public:
    MaxNetworkManager(IAAController& controller, MaxNetworkDef def);
    ~MaxNetworkManager() override;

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
    platform::IMaxSdk& sdk() { return *def_.sdk; }
    const MaxNetworkDef& def() const { return def_; }

    std::unique_ptr<MaxInterstitialAds> m_InterstitialAds;
    std::unique_ptr<MaxRewardAds> m_RewardAds;
    std::unique_ptr<MaxBannerAds> m_Banner;
    bool m_IsInitialization = false;

  private:
    void OnSdkInitialized();
    void Revenue(const platform::MaxAdInfo& info, const char* format);
    IAAController& controller_;
    MaxNetworkDef def_;
};

}  // namespace InAppAdvertising::Max
