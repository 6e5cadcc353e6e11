#include "ads/max/max_network_manager.h"

#include "ads/iaa_controller.h"
#include "analytics/ad_revenue.h"
#include "base/log.h"

namespace InAppAdvertising::Max {

using R = Analytics::Feature_AD_STATUS;

// ---- shared interstitial / rewarded steps ----

MaxBaseAds::MaxBaseAds(MaxNetworkManager& owner, std::string adUnitId)
    : m_AdUnitId(std::move(adUnitId)), owner_(owner) {
    status = AdsStatus::WAIT_LOADING;
    ScheduleLoad(1.0);
}

void MaxBaseAds::ScheduleLoad(double seconds) {
    const uint64_t serial = ++loadSerial_;
    owner_.controller().Post(
        [this, serial] {
            if (serial == loadSerial_)
                LoadAds();
        },
        seconds);
}

bool MaxBaseAds::LoadGate() {
    ++loadingTime;
    if (status == AdsStatus::READY || status == AdsStatus::SHOWING)
        return false;
    ++loadSerial_;  // a load now replaces any scheduled one
    if (!IAAController::ConnectInternet()) {
        status = AdsStatus::WAIT_LOADING;
        ScheduleLoad(owner_.controller().GetTimeRequestInternet());
        return false;
    }
    status = AdsStatus::LOADING;
    return true;
}

void MaxBaseAds::OnAdLoadedEvent() {
    if (status != AdsStatus::LOADING)
        return;
    status = AdsStatus::READY;
    m_RetryAttempt = 0;
}

void MaxBaseAds::OnAdLoadFailedEvent() {
    if (status != AdsStatus::LOADING)
        return;
    status = AdsStatus::WAIT_LOADING;
    ++m_RetryAttempt;
    ScheduleLoad(RetryDelaySeconds(m_RetryAttempt));
}

void MaxBaseAds::OnAdFailedToDisplayEvent() {
    if (status != AdsStatus::SHOWING)
        return;  // a late event of an ad already settled (the watchdog)
    status = AdsStatus::WAIT_LOADING;
    ScheduleLoad(1.0);
    owner_.controller().HideAds([this] { OnFailedDisplayAds(); });
}

void MaxBaseAds::OnHiddenEvent() {
    if (status != AdsStatus::SHOWING)
        return;
    status = AdsStatus::WAIT_LOADING;
    ScheduleLoad(1.0);
    owner_.controller().HideAds([this] { OnHideDisplayAds(); });
}

void MaxBaseAds::ShowTimedOut() {
    if (status == AdsStatus::SHOWING)
        OnAdFailedToDisplayEvent();
}

void MaxBaseAds::ExecuteCallBack() {
    RunOnce(m_CallbackOnShowAds, "ad callback");
}

void MaxBaseAds::Open(bool withShield) {
    auto step = [this, rewarded = !withShield] {
        if (status != AdsStatus::SHOWING)
            return;
        if (rewarded)
            owner_.sdk().ShowRewarded(m_AdUnitId);
        else
            owner_.sdk().ShowInterstitial(m_AdUnitId);
    };
    if (withShield)
        owner_.controller().OpenAds(step);
    else
        owner_.controller().OpenAdsNoLoading(step);
}

// ---- interstitial ----

MaxInterstitialAds::MaxInterstitialAds(MaxNetworkManager& owner, std::string adUnitId)
    : MaxBaseAds(owner, std::move(adUnitId)) {}

void MaxInterstitialAds::LoadAds() {
    if (LoadGate())
        owner_.sdk().LoadInterstitial(m_AdUnitId);
}

bool MaxInterstitialAds::ShowAds(AdAction callback, const std::string& adsPosition) {
    if (status != AdsStatus::READY)
        return false;
    m_CallbackOnShowAds = std::move(callback);
    m_Position = adsPosition;
    status = AdsStatus::SHOWING;
    Open(true);
    return true;
}

void MaxInterstitialAds::OnFailedDisplayAds() {
    ExecuteCallBack();
    owner_.controller().LogAdStatus(R::ACTION_NAME::_force_ads, m_Position, R::STATUS_RESULT::_fail,
                                    R::STATUS_INTERNET::_yes);
}

void MaxInterstitialAds::OnHideDisplayAds() {
    ExecuteCallBack();
    owner_.controller().LogAdStatus(R::ACTION_NAME::_force_ads, m_Position,
                                    R::STATUS_RESULT::_succeed, R::STATUS_INTERNET::NONE);
    owner_.controller().AdsInterstitialShowSuccess();
}

// ---- rewarded ----

MaxRewardAds::MaxRewardAds(MaxNetworkManager& owner, std::string adUnitId)
    : MaxBaseAds(owner, std::move(adUnitId)) {}

void MaxRewardAds::LoadAds() {
    if (LoadGate())
        owner_.sdk().LoadRewarded(m_AdUnitId);
}

bool MaxRewardAds::ShowAds(AdAction callback, AdAction rewardAction,
                           const std::string& adsPosition) {
    if (status != AdsStatus::READY)
        return false;
    m_CallbackOnShowAds = std::move(callback);
    m_Position = adsPosition;
    status = AdsStatus::SHOWING;
    m_RewardAction = std::move(rewardAction);
    Open(false);
    return true;
}

void MaxRewardAds::OnFailedDisplayAds() {
    m_RewardAction = nullptr;  // a failed ad earns nothing, also not later
    ExecuteCallBack();
    owner_.controller().LogAdStatus(R::ACTION_NAME::_ads_reward, m_Position,
                                    R::STATUS_RESULT::_fail, R::STATUS_INTERNET::_yes);
}

void MaxRewardAds::OnHideDisplayAds() {
    ExecuteCallBack();
}

void MaxRewardAds::RewardOnRewardedAdReceivedRewardEvent() {
    if (!m_RewardAction)
        return;  // no reward waiting: a second report, or one after a failure
    owner_.controller().Post([this] { Reward(); }, 0.05);
}

void MaxRewardAds::Reward() {
    if (!m_RewardAction)
        return;
    RunOnce(m_RewardAction, "reward action");
    owner_.controller().LogAdStatus(R::ACTION_NAME::_ads_reward, m_Position,
                                    R::STATUS_RESULT::_succeed, R::STATUS_INTERNET::NONE);
    owner_.controller().OnRewardSuccess();
}

// ---- banner ----

MaxBannerAds::MaxBannerAds(MaxNetworkManager& owner, std::string adUnitId)
    : m_AdUnitId(std::move(adUnitId)), owner_(owner) {
    owner_.controller().Post([this] { InitBanner(); }, 2.0);
}

void MaxBannerAds::InitBanner() {
    status = AdsStatus::LOADING;
    owner_.sdk().CreateBanner(m_AdUnitId);
    owner_.sdk().SetBannerExtraParameter(m_AdUnitId, "adaptive_banner", "true");
    owner_.sdk().SetBannerBackgroundColor(m_AdUnitId, 0x00000000u);
    owner_.controller().ShowBanner();
}

void MaxBannerAds::LoadAds() {
    status = AdsStatus::LOADING;
    owner_.sdk().LoadBanner(m_AdUnitId);
}

void MaxBannerAds::OnLoaded() {
    m_RetryAttempt = 0;
    status = AdsStatus::READY;
    ++loadingTime;
}

void MaxBannerAds::OnLoadFailed() {
    status = AdsStatus::WAIT_LOADING;
    ++m_RetryAttempt;
    owner_.controller().Post([this] { LoadAds(); }, RetryDelaySeconds(m_RetryAttempt));
}

void MaxBannerAds::SetActiveBanner(bool active) {
    if (active)
        owner_.sdk().ShowBanner(m_AdUnitId);
    else
        owner_.sdk().HideBanner(m_AdUnitId);
}

// ---- the manager ----

MaxNetworkManager::MaxNetworkManager(IAAController& controller, MaxNetworkDef def)
    : controller_(controller), def_(std::move(def)) {}

MaxNetworkManager::~MaxNetworkManager() = default;

void MaxNetworkManager::Initialization() {
    if (m_IsInitialization)
        return;
    m_IsInitialization = true;
    def_.sdk->SetSdkKey(def_.m_MaxSdkKey);
    def_.sdk->Initialize([this] { OnSdkInitialized(); });
}

void MaxNetworkManager::OnSdkInitialized() {
    using Info = platform::MaxAdInfo;
    using Err = platform::MaxErrorInfo;
    if (UseInterstitialAds) {
        m_InterstitialAds =
            std::make_unique<MaxInterstitialAds>(*this, def_.m_AndroidInterstitialAdUnitId);
        platform::MaxAdEvents e;
        e.onLoaded = [this](const std::string&, const Info&) {
            m_InterstitialAds->OnAdLoadedEvent();
        };
        e.onLoadFailed = [this](const std::string&, const Err&) {
            m_InterstitialAds->OnAdLoadFailedEvent();
        };
        e.onHidden = [this](const std::string&, const Info&) {
            m_InterstitialAds->OnHiddenEvent();
        };
        e.onDisplayFailed = [this](const std::string&, const Err&, const Info&) {
            m_InterstitialAds->OnAdFailedToDisplayEvent();
        };
        e.onRevenuePaid = [this](const std::string&, const Info& i) { Revenue(i, "Interstitial"); };
        def_.sdk->SetInterstitialEvents(std::move(e));
    }
    if (UseRewardsAds) {
        m_RewardAds = std::make_unique<MaxRewardAds>(*this, def_.m_AndroidRewardedAdUnitId);
        platform::MaxAdEvents e;
        e.onLoaded = [this](const std::string&, const Info&) { m_RewardAds->OnAdLoadedEvent(); };
        e.onLoadFailed = [this](const std::string&, const Err&) {
            m_RewardAds->OnAdLoadFailedEvent();
        };
        e.onHidden = [this](const std::string&, const Info&) { m_RewardAds->OnHiddenEvent(); };
        e.onDisplayFailed = [this](const std::string&, const Err&, const Info&) {
            m_RewardAds->OnAdFailedToDisplayEvent();
        };
        e.onDisplayed = [](const std::string&, const Info&) {};
        e.onRewardReceived = [this](const std::string&, const Info&) {
            m_RewardAds->RewardOnRewardedAdReceivedRewardEvent();
        };
        e.onRevenuePaid = [this](const std::string&, const Info& i) {
            Revenue(i, "Rewarded_Video");
        };
        def_.sdk->SetRewardedEvents(std::move(e));
    }
    if (UseBanner) {
        m_Banner = std::make_unique<MaxBannerAds>(*this, def_.m_AndroidBannerAdUnitId);
        platform::MaxAdEvents e;
        e.onLoaded = [this](const std::string&, const Info&) { m_Banner->OnLoaded(); };
        e.onLoadFailed = [this](const std::string&, const Err&) { m_Banner->OnLoadFailed(); };
        e.onClicked = [this](const std::string&, const Info&) { controller_.IgnoreAdReturn(); };
        e.onRevenuePaid = [this](const std::string&, const Info& i) { Revenue(i, "Banner"); };
        def_.sdk->SetBannerEvents(std::move(e));
    }
}

void MaxNetworkManager::Revenue(const platform::MaxAdInfo& info, const char* format) {
    Analytics::MaxRevenueReport r{info.adUnitIdentifier, info.networkName, info.networkPlacement,
                                  info.placement, info.revenue};
    Analytics::MaxRevenueSettings s{def_.m_Network_AdMob, def_.ID_Admob_Bidding, "ad_revenue"};
    (void)Analytics::MaxImpressionSuccessEvent(r, format, s);
}

bool MaxNetworkManager::IsAdsShowing() const {
    return (m_InterstitialAds && m_InterstitialAds->status == AdsStatus::SHOWING) ||
           (m_RewardAds && m_RewardAds->status == AdsStatus::SHOWING);
}

bool MaxNetworkManager::ShowAppOpenAds(AdAction callback, const std::string& adsPosition) {
    return ShowInterstitialAds(std::move(callback), adsPosition);
}

bool MaxNetworkManager::ShowInterstitialAds(AdAction callback, const std::string& adsPosition) {
    return m_InterstitialAds && m_InterstitialAds->ShowAds(std::move(callback), adsPosition);
}

bool MaxNetworkManager::ShowRewardsAds(AdAction callback, AdAction reward,
                                       const std::string& adsPosition) {
    return m_RewardAds && m_RewardAds->ShowAds(std::move(callback), std::move(reward), adsPosition);
}

bool MaxNetworkManager::SetActiveBanner(bool active) {
    if (!m_Banner)
        return false;
    m_Banner->SetActiveBanner(active);
    return true;
}

void MaxNetworkManager::ShowTimedOut() {
    if (m_InterstitialAds)
        m_InterstitialAds->ShowTimedOut();
    if (m_RewardAds)
        m_RewardAds->ShowTimedOut();
}

void MaxNetworkManager::FillGUIContent(std::vector<std::vector<std::string>>& labelContent,
                                       int rowIndex) const {
    // MAX serves no app-open ads here.
    FillStatusRow(labelContent, rowIndex, "Max", std::string(), StatusCell(m_InterstitialAds.get()),
                  StatusCell(m_RewardAds.get()), StatusCell(m_Banner.get()));
}

}  // namespace InAppAdvertising::Max
