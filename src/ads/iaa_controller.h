#pragma once
// The one place the game asks for an ad. Decides whether an ad may be shown
// (the ad gate, the interval timer), asks the networks in the priority
// table's order until one takes the request, keeps the banner request, the
// comeback ad and the shown-ad counters. Knows no SDK: every network is an
// AdsNetworkManager. All of it runs on the main thread; delayed steps are
// timed actions of the main-thread dispatcher in real time, bound to the
// controller's scene object (SetOwner): none runs once that object is gone.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ads/ads_network_manager.h"
#include "analytics/feature_records.h"
#include "engine/bind.h"

namespace core {
class MainThreadDispatcher;
}

namespace InAppAdvertising {

// What the gate and the counters need of the remote configuration and the profile.
struct AdGateValues {
    int32_t fullads_enable = 0;
    int32_t levelUnlockAds = 4;
    int32_t ads_interval = 60;
};

struct IAAControllerDef {
    core::MainThreadDispatcher* dispatcher = nullptr;  // null: the game's one instance
    // Read at each request. Null: RemoteConfigController::Instance() (defaults without one).
    std::function<AdGateValues()> gateValues;
    // The profile: level, remove-ads flag, and the two counters (each adds
    // one, saves and returns the new value). Null members: level 0, no
    // remove-ads, counters that count in memory.
    std::function<int32_t()> profileLevel;
    std::function<bool()> buyRemoveAds;
    std::function<int32_t()> addCountFullAds;
    std::function<int32_t()> addCountRewardAds;
    // The loading shield (null: none). Shown while a full-screen ad opens.
    std::function<void(bool active)> setLoadingShield;
    // Shows a short toast (Message). Null: the process-wide sink of
    // SetMessageSink, else only a log line.
    std::function<void(const std::string&)> showMessage;
    // Analytics; null: Analytics::Tracker.
    std::function<void(const Analytics::Feature_AD_STATUS&)> logAdStatus;
    std::function<void(Analytics::ML_EVENT_TYPE)> logMilestone;
    std::vector<AdsNetworkManager*> networks;  // not owned; live as long as the controller
    std::vector<int32_t> activeNetwork;        // TOTAL_AD_TYPE segments of networks.size()
    float delayShow = 0.5f;
    float delayHide = 0.0f;
    // A shown ad silent for this long counts as failed to display (every
    // callback still runs once); 0 switches the watchdog off. The game sets it
    // to the longest ad its networks play, plus a margin.
    float showWatchdogSeconds = 120.0f;
    // Whether the ad is still on screen (the player is looking at it): the
    // watchdog then waits another round. Null: never.
    std::function<bool()> adOnScreen;
    bool drawDebugGUI = false;
};

class IAAController {
  public:
    static constexpr int32_t TOTAL_AD_TYPE = 4;
    static constexpr float kTimerClosed = std::numeric_limits<float>::max();  // 3.4028235e38
    // The toast of a rewarded request that no network could take (the ad has
    // not loaded yet): without it a booster tapped too early did nothing visible.
    static constexpr const char* kRewardNotReady =
        "No ad can be shown right now. Try again in a moment.";

    explicit IAAController(IAAControllerDef def);
    ~IAAController();
    IAAController(const IAAController&) = delete;
    IAAController& operator=(const IAAController&) = delete;

    // The registered controller, or null.
    static IAAController* Instance() { return m_Instance; }

    // The adapters (made with this controller), before Start.
    void SetNetworks(std::vector<AdsNetworkManager*> networks) { m_Networks = std::move(networks); }
    // The scene object the controller and its adapters bind their queued
    // steps to (the "IAAController" object, set when it wakes): none runs
    // once it is gone. A controller that goes first drops the steps it
    // queued (its adapters go before it). Without an owner, steps are
    // dropped and logged. Main thread; the adapters' SDK threads read it.
    void SetOwner(engine::Owner owner);
    engine::Owner owner() const;

    // Wake-up and start: registers (a second controller is refused), sets
    // the networks' format flags from the table and initialises them.
    void Start();

    // ---- requests ----
    void ShowInterstitialAds(AdAction callback, const std::string& adsPosition,
                             bool ignoreAdsInterval);
    void ShowAppOpenAds(AdAction callback, const std::string& adsPosition, bool ignoreAdsInterval);
    void ShowRewardAds(AdAction callback, AdAction reward, const std::string& adsPosition);
    void ShowBanner();
    void HideBanner();
    bool IsAdsShowing() const;
    void IgnoreAdReturn() { m_IgnoreAdsReturn = true; }
    bool IsEnableAds() const;
    bool IsEnableBanner() const;
    float InterstitialAdsIntervalTime() const;
    float GetTimeRequestInternet() const { return 15.0f; }
    bool IsCanShowBanner() const { return true; }
    static bool ConnectInternet();
    // The device's reachability, as the platform reports it.
    static void SetInternetReachability(std::function<bool()> reachable);
    const std::vector<AdsNetworkManager*>& NetWorks() const { return m_Networks; }
    float NextTimeShowAds() const { return m_NextTimeShowAds; }
    void SetNextTimeShowAds(float t) { m_NextTimeShowAds = t; }
    void DelayShowAdInterstitial();
    // A short toast with `text` (the phone's short toast; the game's in-game one).
    void Message(const std::string& text);
    // Where Message goes when the controller's definition names no sink (the
    // game scene installs its toast); null: a log line only.
    static void SetMessageSink(std::function<void(const std::string&)> sink);
    // The app came back to the foreground: the comeback check 0.3 s later.
    void OnApplicationFocus(bool focused);
    void ShowAdsComeback();

    // ---- called by the adapters ----
    void OpenAds(AdAction showStep);
    void OpenAdsNoLoading(AdAction showStep);
    void HideAds(AdAction afterAd);
    void HideAdsAction();
    void AdsInterstitialShowSuccess();
    void OnRewardSuccess();
    // The watchdog time for a shown ad (0: none).
    float ShowWatchdogSeconds() const { return def_.showWatchdogSeconds; }
    float DelayHideSeconds() const { return def_.delayHide; }
    // The ad taken has gone from the screen and its SDK said nothing (the
    // player closed it, or the watchdog ran out): it is settled as failed to
    // display, so every callback runs once and the shield goes.
    void SettleSilentAd();
    core::MainThreadDispatcher& dispatcher() { return *dispatcher_; }
    // Queues a step of the controller or an adapter to the main thread, bound
    // to the owner; safe from any thread. False when it was not queued (the
    // dispatcher is not running, or there is no owner).
    bool Post(std::function<void()> step, double delaySeconds = 0.0);
    // Real seconds since start.
    double Now() const;
    // One "ad_status" record; `internet` NONE leaves status_internet unset
    // (the closed and paid records carry none).
    void LogAdStatus(Analytics::Feature_AD_STATUS::ACTION_NAME action, const std::string& position,
                     Analytics::Feature_AD_STATUS::STATUS_RESULT result,
                     Analytics::Feature_AD_STATUS::STATUS_INTERNET internet);
    // "_yes" or "_no" from the device's reachability.
    static Analytics::Feature_AD_STATUS::STATUS_INTERNET InternetStatus();

    // ---- state, for the overlay, the dump and tests ----
    bool m_TempShowBanner = false;
    bool m_IgnoreAdsReturn = false;
    int32_t m_TotalNetworkActive = 0;
    bool drawDebugGUI = false;
    bool IsAdInFlight() const { return adInFlight_; }
    bool LoadingShieldActive() const { return shieldActive_; }
    const std::vector<int32_t>& ActiveNetwork() const { return m_ActiveNetwork; }

  private:
    std::vector<int32_t> Segment(int s) const;
    // Asks the networks of a segment in order; true when one took it.
    bool Offer(int segment, const std::function<bool(AdsNetworkManager&)>& ask);
    AdGateValues Gate() const;
    void SetShield(bool active);
    void ArmWatchdog(uint64_t serial);

    static inline IAAController* m_Instance = nullptr;
    IAAControllerDef def_;
    core::MainThreadDispatcher* dispatcher_;
    std::vector<AdsNetworkManager*> m_Networks;
    std::vector<int32_t> m_ActiveNetwork;
    float m_NextTimeShowAds = 0.0f;
    bool adInFlight_ = false;
    bool shieldActive_ = false;
    int32_t countFull_ = 0, countReward_ = 0;  // without a profile
    uint64_t watchSerial_ = 0;
    AdsNetworkManager* shownBy_ = nullptr;  // the network whose ad is in flight
    mutable std::mutex ownerMutex_;
    engine::Owner owner_;
};

}  // namespace InAppAdvertising
