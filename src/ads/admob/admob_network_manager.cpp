#include "ads/admob/admob_network_manager.h"

#include <chrono>

#include "ads/iaa_controller.h"
#include "analytics/ad_revenue.h"
#include "base/log.h"
#include "platform/analytics_client.h"

namespace InAppAdvertising::AdMob {

using R = Analytics::Feature_AD_STATUS;

namespace {
const char* FormatName(FullScreenKind k) {
    return k == FullScreenKind::AppOpen        ? "Open_Ad"
           : k == FullScreenKind::Interstitial ? "Interstitial"
                                               : "Rewarded_Video";
}
platform::AdMobFormat SdkFormat(FullScreenKind k) {
    return k == FullScreenKind::AppOpen        ? platform::AdMobFormat::AppOpen
           : k == FullScreenKind::Interstitial ? platform::AdMobFormat::Interstitial
                                               : platform::AdMobFormat::Rewarded;
}
void LogFirebase(const char* name) {
    platform::AnalyticsClient().LogEvent(name, {});
}
}  // namespace

// ---- full-screen objects ----

AdMobFullScreenAds::AdMobFullScreenAds(AdMobNetworkManager& owner, FullScreenKind kind,
                                       std::string id)
    : m_Id(std::move(id)), owner_(owner), kind_(kind) {
    LoadAds();
}

AdMobFullScreenAds::~AdMobFullScreenAds() {
    DestroyInstance();
}

void AdMobFullScreenAds::DestroyInstance() {
    if (m_Instance) {
        m_Instance->Destroy();
        m_Instance.reset();
    }
}

void AdMobFullScreenAds::ScheduleLoad(double seconds) {
    // The serial tells a retry that a newer load replaced.
    const uint64_t serial = ++loadSerial_;
    owner_.controller().Post(
        [this, serial] {
            if (serial == loadSerial_)
                LoadAds();
        },
        seconds);
}

void AdMobFullScreenAds::LoadAds() {
    ++loadingTime;
    // One load chain: a ready ad or a request already with the SDK is kept.
    if (status == AdsStatus::READY || status == AdsStatus::LOADING)
        return;
    ++loadSerial_;  // replaces a scheduled retry
    if (!IAAController::ConnectInternet()) {
        status = AdsStatus::WAIT_LOADING;
        ScheduleLoad(owner_.controller().GetTimeRequestInternet());
        return;
    }
    DestroyInstance();
    status = AdsStatus::LOADING;
    const uint64_t serial = loadSerial_;
    owner_.sdk().Load(
        SdkFormat(kind_), m_Id, platform::AdMobRequest{},
        [this, serial](std::shared_ptr<platform::IAdMobFullScreenAd> ad, const std::string& error) {
            // The SDK's thread: nothing is touched here but the queue.
            owner_.Post([this, ad, error, serial] {
                if (ad && error.empty())
                    OnLoaded(ad, serial);
                else
                    OnLoadFailed(serial);
            });
        });
}

void AdMobFullScreenAds::OnLoaded(std::shared_ptr<platform::IAdMobFullScreenAd> ad,
                                  uint64_t serial) {
    if (serial != loadSerial_ || status != AdsStatus::LOADING) {
        ad->Destroy();  // a stale answer
        return;
    }
    m_Instance = ad;
    ad->OnAdFullScreenContentClosed = [this] { owner_.Post([this] { Closed(); }); };
    ad->OnAdFullScreenContentFailed = [this](const std::string&) {
        owner_.Post([this] { FailedToShow(); });
    };
    ad->OnAdPaid = [this](const platform::AdMobAdValue& v) {
        // Paid events come on the SDK's worker thread: the revenue totals are
        // read-modify-writes, so they run on the main thread only.
        owner_.Post([this, v] { Paid(v); });
    };
    m_RetryAttempt = 0;
    status = AdsStatus::READY;
    if (kind_ == FullScreenKind::AppOpen)
        m_AppOpenAdLoadTime = owner_.UtcNow();
}

void AdMobFullScreenAds::OnLoadFailed(uint64_t serial) {
    if (serial != loadSerial_ || status != AdsStatus::LOADING)
        return;
    status = AdsStatus::WAIT_LOADING;
    ++m_RetryAttempt;
    ScheduleLoad(RetryDelaySeconds(m_RetryAttempt));
}

bool AdMobFullScreenAds::ShowAds(AdAction callback, AdAction rewardAction,
                                 const std::string& adsPosition) {
    if (kind_ == FullScreenKind::AppOpen && status == AdsStatus::READY &&
        owner_.UtcNow() - m_AppOpenAdLoadTime >= owner_.def().appOpenLifetimeSeconds) {
        // Expired: dropped and loaded again; the next network may serve.
        status = AdsStatus::NONE;
        DestroyInstance();
        LoadAds();
        return false;
    }
    if (status != AdsStatus::READY) {
        if (status == AdsStatus::NONE)
            LoadAds();
        return false;
    }
    m_CallbackOnShowAds = std::move(callback);
    m_RewardAction = std::move(rewardAction);
    status = AdsStatus::SHOWING;
    m_Position = adsPosition + (kind_ == FullScreenKind::AppOpen ? "_openads_admob" : "_admob");
    const uint64_t show = ++showSerial_;
    auto step = [this, show] {
        if (status != AdsStatus::SHOWING || !m_Instance)
            return;
        m_Instance->Show([this, show] {
            owner_.Post([this, show] {
                // The SDK may report the reward after the close: it is still
                // this ad's, paid once. A later show's reward is not.
                if (show != showSerial_ || !m_RewardAction)
                    return;
                RunOnce(m_RewardAction, "reward action");
                LogFirebase("OnUserEarnedReward");
            });
        });
    };
    if (kind_ == FullScreenKind::AppOpen)
        owner_.controller().OpenAdsNoLoading(step);
    else
        owner_.controller().OpenAds(step);
    return true;
}

void AdMobFullScreenAds::Closed() {
    if (status != AdsStatus::SHOWING)
        return;  // settled already (the watchdog)
    status = AdsStatus::WAIT_LOADING;
    // The reward stays until its report comes or the next show replaces it.
    const std::string position = m_Position;
    if (kind_ == FullScreenKind::Rewarded) {
        owner_.controller().HideAdsAction();
        RunOnce(m_CallbackOnShowAds, "ad callback");
        LoadAds();
        LogFirebase("OnRewardedAdClosed_Admob");
        owner_.controller().LogAdStatus(R::ACTION_NAME::_ads_reward, position,
                                        R::STATUS_RESULT::_succeed, R::STATUS_INTERNET::NONE);
        return;
    }
    LoadAds();
    owner_.controller().HideAdsAction();
    RunOnce(m_CallbackOnShowAds, "ad callback");
    // Only the app-open record carries the internet status.
    owner_.controller().LogAdStatus(
        R::ACTION_NAME::_force_ads, position, R::STATUS_RESULT::_succeed,
        kind_ == FullScreenKind::AppOpen ? R::STATUS_INTERNET::_yes : R::STATUS_INTERNET::NONE);
}

void AdMobFullScreenAds::FailedToShow() {
    if (status != AdsStatus::SHOWING)
        return;
    status = AdsStatus::WAIT_LOADING;
    m_RewardAction = nullptr;
    const std::string position = m_Position;
    switch (kind_) {
        case FullScreenKind::AppOpen:
            LoadAds();
            owner_.controller().HideAdsAction();
            RunOnce(m_CallbackOnShowAds, "ad callback");
            break;
        case FullScreenKind::Interstitial:
            LoadAds();
            owner_.controller().HideAdsAction();
            RunOnce(m_CallbackOnShowAds, "ad callback");
            LogFirebase("InterstitialAdShowFailedEvent_Admob");
            owner_.controller().LogAdStatus(R::ACTION_NAME::_force_ads, position,
                                            R::STATUS_RESULT::_fail, R::STATUS_INTERNET::_yes);
            break;
        case FullScreenKind::Rewarded:
            owner_.controller().HideAdsAction();
            LoadAds();
            RunOnce(m_CallbackOnShowAds, "ad callback");
            owner_.controller().LogAdStatus(R::ACTION_NAME::_ads_reward, position,
                                            R::STATUS_RESULT::_fail, R::STATUS_INTERNET::_yes);
            LogFirebase("OnRewardedAdFailedToShow_Admob");
            break;
    }
}

void AdMobFullScreenAds::ShowTimedOut() {
    if (status == AdsStatus::SHOWING)
        FailedToShow();
}

void AdMobFullScreenAds::Paid(const platform::AdMobAdValue& v) {
    (void)Analytics::AdMobImpressionSuccessEvent(
        v.valueMicros, platform::PrecisionName(v.precision), FormatName(kind_), m_Id);
}

// ---- banner ----

AdMobBannerAds::AdMobBannerAds(AdMobNetworkManager& owner, std::string adUnitId)
    : m_AdUnitId(std::move(adUnitId)), owner_(owner) {
    owner_.controller().Post([this] { LoadAds(); }, 2.0);
}

AdMobBannerAds::~AdMobBannerAds() {
    DestroyInstance();
}

void AdMobBannerAds::DestroyInstance() {
    if (m_Instance) {
        m_Instance->Destroy();
        m_Instance.reset();
    }
}

void AdMobBannerAds::LoadAds() {
    ++loadingTime;
    DestroyInstance();
    const auto size = owner_.sdk().PortraitAnchoredAdaptiveSize(owner_.def().screenWidth);
    m_Instance = owner_.sdk().CreateBanner(m_AdUnitId, size);
    // The serial tells an answer of a view this load replaced.
    const uint64_t view = ++viewSerial_;
    m_Instance->OnBannerAdLoaded = [this, view] {
        owner_.Post([this, view] {
            if (view != viewSerial_)
                return;
            status = AdsStatus::READY;
            m_RetryAttempt = 0;
        });
    };
    m_Instance->OnBannerAdLoadFailed = [this, view](const std::string&) {
        owner_.Post([this, view] {
            if (view != viewSerial_)
                return;
            status = AdsStatus::WAIT_LOADING;
            ++m_RetryAttempt;
            owner_.controller().Post(
                [this, view] {
                    if (view == viewSerial_)
                        LoadAds();
                },
                RetryDelaySeconds(m_RetryAttempt));
        });
    };
    m_Instance->OnAdClicked = [this] {
        owner_.Post([this] { owner_.controller().IgnoreAdReturn(); });
    };
    m_Instance->OnAdPaid = [this](const platform::AdMobAdValue& v) {
        owner_.Post([this, v] {
            (void)Analytics::AdMobImpressionSuccessEvent(
                v.valueMicros, platform::PrecisionName(v.precision), "Banner", m_AdUnitId);
        });
    };
    platform::AdMobRequest request;
    const bool vn = owner_.def().isLocationVietNam && owner_.def().isLocationVietNam();
    if (!vn && IAAController::ConnectInternet())
        request.extras["collapsible"] = "bottom";
    lastRequest_ = request;
    status = AdsStatus::WAIT_LOADING;
    m_Instance->LoadAd(request);
    owner_.controller().ShowBanner();
    // One hourly reload: this load replaces the timer of the previous one.
    const uint64_t reload = ++reloadSerial_;
    owner_.controller().Post(
        [this, reload] {
            if (reload == reloadSerial_)
                LoadAds();
        },
        owner_.def().reloadBannerSeconds);
}

// ---- the manager ----

AdMobNetworkManager::AdMobNetworkManager(IAAController& controller, AdMobNetworkDef def)
    : controller_(controller), def_(std::move(def)) {}

AdMobNetworkManager::~AdMobNetworkManager() = default;

double AdMobNetworkManager::UtcNow() const {
    if (def_.utcNow)
        return def_.utcNow();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void AdMobNetworkManager::Post(std::function<void()> step) {
    // Without a running dispatcher (not started yet, or the game is closing)
    // the step is dropped rather than run on the SDK's thread.
    controller_.Post(std::move(step));
}

void AdMobNetworkManager::Initialization() {
    m_AdIdInterstitial.clear();
    m_AdIdRewarded.clear();
    m_AdIdBanner = def_.bannerUnitId;
    m_AdIdOpenApp = def_.appOpenUnitId;
    if (m_IsInitialization)
        return;
    m_IsInitialization = true;
    def_.sdk->Initialize([this] { Post([this] { CreateObjects(); }); });
}

void AdMobNetworkManager::CreateObjects() {
    if (UseAppOpenAds)
        m_AppOpenAds =
            std::make_unique<AdMobFullScreenAds>(*this, FullScreenKind::AppOpen, m_AdIdOpenApp);
    if (UseInterstitialAds)
        m_InterstitialAds = std::make_unique<AdMobFullScreenAds>(
            *this, FullScreenKind::Interstitial, m_AdIdInterstitial);
    if (UseRewardsAds)
        m_RewardAds =
            std::make_unique<AdMobFullScreenAds>(*this, FullScreenKind::Rewarded, m_AdIdRewarded);
    if (UseBanner)
        m_BannerAds = std::make_unique<AdMobBannerAds>(*this, m_AdIdBanner);
}

bool AdMobNetworkManager::IsAdsShowing() const {
    for (const auto* o : {m_AppOpenAds.get(), m_InterstitialAds.get(), m_RewardAds.get()})
        if (o && o->status == AdsStatus::SHOWING)
            return true;
    return false;
}

bool AdMobNetworkManager::ShowAppOpenAds(AdAction callback, const std::string& adsPosition) {
    return m_AppOpenAds && m_AppOpenAds->ShowAds(std::move(callback), nullptr, adsPosition);
}

bool AdMobNetworkManager::ShowInterstitialAds(AdAction callback, const std::string& adsPosition) {
    return m_InterstitialAds &&
           m_InterstitialAds->ShowAds(std::move(callback), nullptr, adsPosition);
}

bool AdMobNetworkManager::ShowRewardsAds(AdAction callback, AdAction reward,
                                         const std::string& adsPosition) {
    return m_RewardAds && m_RewardAds->ShowAds(std::move(callback), std::move(reward), adsPosition);
}

bool AdMobNetworkManager::SetActiveBanner(bool active) {
    if (!m_BannerAds)
        return false;
    if (m_BannerAds->m_Instance) {
        if (active)
            m_BannerAds->m_Instance->Show();
        else
            m_BannerAds->m_Instance->Hide();
    }
    return true;
}

void AdMobNetworkManager::ShowTimedOut() {
    for (auto* o : {m_AppOpenAds.get(), m_InterstitialAds.get(), m_RewardAds.get()})
        if (o)
            o->ShowTimedOut();
}

void AdMobNetworkManager::FillGUIContent(std::vector<std::vector<std::string>>& labelContent,
                                         int rowIndex) const {
    FillStatusRow(labelContent, rowIndex, "AdMob", StatusCell(m_AppOpenAds.get()),
                  StatusCell(m_InterstitialAds.get()), StatusCell(m_RewardAds.get()),
                  StatusCell(m_BannerAds.get()));
}

}  // namespace InAppAdvertising::AdMob
