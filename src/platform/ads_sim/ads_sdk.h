#pragma once
// What the ad adapters need of the phone's two ad SDKs, AppLovin MAX and
// Google AdMob, written from what the adapters rely on. On this machine the
// only implementation is the scripted simulation (ads_simulation.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

// ---- AppLovin MAX: events per format, delivered on the main thread ----

struct MaxAdInfo {
    std::string adUnitIdentifier;
    std::string networkName;
    std::string networkPlacement;
    std::string placement;
    double revenue = 0.0;  // USD
    std::string revenuePrecision;
};

struct MaxErrorInfo {
    int code = 0;
    std::string message;
};

struct MaxAdEvents {
    using Info = std::function<void(const std::string& adUnitId, const MaxAdInfo&)>;
    using Error = std::function<void(const std::string& adUnitId, const MaxErrorInfo&)>;
    Info onLoaded;
    Error onLoadFailed;
    Info onDisplayed;
    Info onClicked;
    Info onHidden;
    std::function<void(const std::string&, const MaxErrorInfo&, const MaxAdInfo&)> onDisplayFailed;
    Info onRewardReceived;  // rewarded only
    Info onRevenuePaid;
};

class IMaxSdk {
  public:
    virtual ~IMaxSdk() = default;
    virtual void SetSdkKey(const std::string& key) = 0;
    // One "initialised" event.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual void SetInterstitialEvents(MaxAdEvents events) = 0;
    virtual void SetRewardedEvents(MaxAdEvents events) = 0;
    virtual void SetBannerEvents(MaxAdEvents events) = 0;
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;
    virtual void LoadRewarded(const std::string& adUnitId) = 0;
    virtual void ShowRewarded(const std::string& adUnitId) = 0;
    // The banner at the bottom centre; creating it starts its first load.
    virtual void CreateBanner(const std::string& adUnitId) = 0;
    virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, uint32_t rgba) = 0;
    virtual void LoadBanner(const std::string& adUnitId) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
};

// ---- Google AdMob: load completions and paid events on a worker thread ----

enum class AdMobPrecision { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };
const char* PrecisionName(AdMobPrecision p);

struct AdMobAdValue {
    int64_t valueMicros = 0;
    std::string currencyCode = "USD";
    AdMobPrecision precision = AdMobPrecision::Unknown;
};

struct AdMobRequest {
    std::map<std::string, std::string> extras;
};

enum class AdMobFormat { AppOpen, Interstitial, Rewarded };

// A loaded full-screen ad; single-use. The owner sets the events before
// showing it. Closed/failed/opened/impression/clicked come on the main
// thread, paid on a worker thread.
class IAdMobFullScreenAd {
  public:
    virtual ~IAdMobFullScreenAd() = default;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const std::string& error)> OnAdFullScreenContentFailed;
    std::function<void(const AdMobAdValue&)> OnAdPaid;
    // `onUserEarnedReward` is used by rewarded ads only.
    virtual void Show(std::function<void()> onUserEarnedReward) = 0;
    virtual void Destroy() = 0;
};

// Load completion: the ad, or null with an error text.
using AdMobLoadCallback =
    std::function<void(std::shared_ptr<IAdMobFullScreenAd> ad, const std::string& error)>;

struct AdMobAdSize {
    int width = 320;
    int height = 50;
};

class IAdMobBannerView {
  public:
    virtual ~IAdMobBannerView() = default;
    std::function<void()> OnBannerAdLoaded;                        // worker thread
    std::function<void(const std::string&)> OnBannerAdLoadFailed;  // worker thread
    std::function<void()> OnAdClicked;
    std::function<void(const AdMobAdValue&)> OnAdPaid;  // worker thread
    virtual void LoadAd(const AdMobRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

class IAdMobSdk {
  public:
    virtual ~IAdMobSdk() = default;
    // The completion may come on a worker thread.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual void Load(AdMobFormat format, const std::string& adUnitId, const AdMobRequest& request,
                      AdMobLoadCallback done) = 0;
    // At the bottom of the screen.
    virtual std::shared_ptr<IAdMobBannerView> CreateBanner(const std::string& adUnitId,
                                                           AdMobAdSize size) = 0;
    virtual AdMobAdSize PortraitAnchoredAdaptiveSize(int width) = 0;
};

}  // namespace platform
