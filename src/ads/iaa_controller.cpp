#include "ads/iaa_controller.h"

#include <algorithm>

#include "analytics/remote_config_controller.h"
#include "analytics/tracker.h"
#include "base/log.h"
#include "base/saturate.h"
#include "core/main_thread_dispatcher.h"

namespace InAppAdvertising {

namespace {
std::function<bool()>& Reachability() {
    static std::function<bool()> f;
    return f;
}
std::function<void(const std::string&)>& MessageSinkSlot() {
    static std::function<void(const std::string&)> f;
    return f;
}
}  // namespace

IAAController::IAAController(IAAControllerDef def)
    : def_(std::move(def)),
      dispatcher_(def_.dispatcher ? def_.dispatcher : &core::MainThreadDispatcher::Instance()),
      m_Networks(def_.networks),
      m_ActiveNetwork(def_.activeNetwork) {
    drawDebugGUI = def_.drawDebugGUI;
}

IAAController::~IAAController() {
    // The owner may outlive the controller (a test, a tool): its steps go with it.
    dispatcher_->DropOwned(owner().node());
    if (m_Instance == this)
        m_Instance = nullptr;
}

void IAAController::Start() {
    if (m_Instance != nullptr && m_Instance != this) {
        base::log::Warning("ads: a second ad controller was refused");
        return;
    }
    m_Instance = this;
    m_TotalNetworkActive = static_cast<int32_t>(m_Networks.size());
    const int n = m_TotalNetworkActive;
    if (static_cast<int>(m_ActiveNetwork.size()) != TOTAL_AD_TYPE * n)
        base::log::Warning("ads: the priority table has {} entries, {} networks need {}",
                           m_ActiveNetwork.size(), n, TOTAL_AD_TYPE * n);
    for (int s = 0; s < TOTAL_AD_TYPE; ++s) {
        for (int32_t e : Segment(s)) {
            const int k = e >= 0 ? e : e + 100;
            if (k < 0 || k >= n) {
                base::log::Warning("ads: priority entry {} names no network", e);
                continue;
            }
            bool* flag = s == 0   ? &m_Networks[k]->UseAppOpenAds
                         : s == 1 ? &m_Networks[k]->UseInterstitialAds
                         : s == 2 ? &m_Networks[k]->UseRewardsAds
                                  : &m_Networks[k]->UseBanner;
            *flag = e >= 0;
        }
    }
    for (AdsNetworkManager* net : m_Networks)
        net->Initialization();
}

std::vector<int32_t> IAAController::Segment(int s) const {
    const size_t n = m_Networks.size();
    std::vector<int32_t> out;
    for (size_t i = s * n; i < (s + 1) * n && i < m_ActiveNetwork.size(); ++i)
        out.push_back(m_ActiveNetwork[i]);
    return out;
}

void IAAController::SetOwner(engine::Owner owner) {
    std::lock_guard lock(ownerMutex_);
    owner_ = std::move(owner);
}

engine::Owner IAAController::owner() const {
    std::lock_guard lock(ownerMutex_);
    return owner_;
}

bool IAAController::Post(std::function<void()> step, double delaySeconds) {
    return dispatcher_->RunOnMainThread(owner(), std::move(step), delaySeconds);
}

double IAAController::Now() const {
    return dispatcher_->Now();
}

AdGateValues IAAController::Gate() const {
    if (def_.gateValues)
        return def_.gateValues();
    AdGateValues v;
    if (auto* rc = Analytics::RemoteConfigController::Instance()) {
        v.fullads_enable = rc->fullads_enable;
        v.levelUnlockAds = rc->levelUnlockAds;
        v.ads_interval = rc->ads_interval;
    }
    return v;
}

bool IAAController::IsEnableAds() const {
    const AdGateValues g = Gate();
    const bool removeAds = def_.buyRemoveAds && def_.buyRemoveAds();
    const int32_t level = def_.profileLevel ? def_.profileLevel() : 0;
    return g.fullads_enable != 0 && !removeAds && level >= g.levelUnlockAds;
}

bool IAAController::IsEnableBanner() const {
    const bool removeAds = def_.buyRemoveAds && def_.buyRemoveAds();
    return Gate().fullads_enable != 0 && !removeAds;
}

float IAAController::InterstitialAdsIntervalTime() const {
    return static_cast<float>(Gate().ads_interval);
}

void IAAController::SetInternetReachability(std::function<bool()> reachable) {
    Reachability() = std::move(reachable);
}

void IAAController::SetMessageSink(std::function<void(const std::string&)> sink) {
    MessageSinkSlot() = std::move(sink);
}

void IAAController::Message(const std::string& text) {
    base::log::Info("ads: message \"{}\"", text);
    if (def_.showMessage)
        def_.showMessage(text);
    else if (MessageSinkSlot())
        MessageSinkSlot()(text);
}

bool IAAController::ConnectInternet() {
    return !Reachability() || Reachability()();
}

Analytics::Feature_AD_STATUS::STATUS_INTERNET IAAController::InternetStatus() {
    using I = Analytics::Feature_AD_STATUS::STATUS_INTERNET;
    return ConnectInternet() ? I::_yes : I::_no;
}

void IAAController::LogAdStatus(Analytics::Feature_AD_STATUS::ACTION_NAME action,
                                const std::string& position,
                                Analytics::Feature_AD_STATUS::STATUS_RESULT result,
                                Analytics::Feature_AD_STATUS::STATUS_INTERNET internet) {
    using R = Analytics::Feature_AD_STATUS;
    R r;
    r.action_name = action;
    r.status_Ad_position = position;
    r.status_result = result;
    r.status_internet = internet;
    if (def_.logAdStatus)
        def_.logAdStatus(r);
    else
        Analytics::Tracker::LogEvent(r);
}

bool IAAController::Offer(int segment, const std::function<bool(AdsNetworkManager&)>& ask) {
    for (int32_t e : Segment(segment)) {
        if (e < 0 || e >= static_cast<int32_t>(m_Networks.size()))
            continue;
        // The timer is closed before the network is asked, so an adapter that
        // closes its ad at once (inside the call) leaves it counting down
        // from that close rather than closed for good.
        const float before = m_NextTimeShowAds;
        m_NextTimeShowAds = kTimerClosed;
        adInFlight_ = true;
        AdsNetworkManager* net = m_Networks[e];
        if (ask(*net)) {
            if (adInFlight_) {
                shownBy_ = net;
                if (def_.showWatchdogSeconds > 0)
                    ArmWatchdog(++watchSerial_);
            }
            return true;
        }
        if (adInFlight_) {
            m_NextTimeShowAds = before;
            adInFlight_ = false;
        }
    }
    return false;
}

void IAAController::ArmWatchdog(uint64_t serial) {
    // The serial tells the watch of an earlier ad, which settled, from this one's.
    Post(
        [this, serial] {
            if (!adInFlight_ || serial != watchSerial_)
                return;
            // Still on screen: the player is watching, not the SDK failing.
            if (def_.adOnScreen && def_.adOnScreen()) {
                ArmWatchdog(serial);
                return;
            }
            base::log::Warning(
                "ads: a shown ad said nothing for {} s; counted as failed to display",
                def_.showWatchdogSeconds);
            SettleSilentAd();
        },
        def_.showWatchdogSeconds);
}

void IAAController::SettleSilentAd() {
    if (!adInFlight_)
        return;
    if (shownBy_ != nullptr)
        shownBy_->ShowTimedOut();
    // An adapter that could not settle it still lets input through.
    if (adInFlight_)
        HideAdsAction();
}

void IAAController::ShowInterstitialAds(AdAction callback, const std::string& adsPosition,
                                        bool ignoreAdsInterval) {
    if (!adInFlight_ && IsEnableAds() && (Now() >= m_NextTimeShowAds || ignoreAdsInterval)) {
        if (Offer(1, [&](AdsNetworkManager& n) {
                return n.ShowInterstitialAds(callback, adsPosition);
            }))
            return;
        using R = Analytics::Feature_AD_STATUS;
        LogAdStatus(R::ACTION_NAME::_force_ads, adsPosition, R::STATUS_RESULT::_fail,
                    InternetStatus());
    }
    if (callback)
        callback();
}

void IAAController::ShowAppOpenAds(AdAction callback, const std::string& adsPosition,
                                   bool ignoreAdsInterval) {
    if (!adInFlight_ && IsEnableAds() && (Now() >= m_NextTimeShowAds || ignoreAdsInterval)) {
        if (Offer(0, [&](AdsNetworkManager& n) { return n.ShowAppOpenAds(callback, adsPosition); }))
            return;
    }
    if (callback)
        callback();
}

void IAAController::ShowRewardAds(AdAction callback, AdAction reward,
                                  const std::string& adsPosition) {
    if (adInFlight_) {
        // One full-screen ad at a time: a second request (a double tap) is
        // refused without an event, and its reward never runs.
        base::log::Info("ads: rewarded request at {} refused: an ad is already open", adsPosition);
        if (callback)
            callback();
        return;
    }
    if (Offer(2, [&](AdsNetworkManager& n) {
            return n.ShowRewardsAds(callback, reward, adsPosition);
        }))
        return;
    using R = Analytics::Feature_AD_STATUS;
    LogAdStatus(R::ACTION_NAME::_ads_reward, adsPosition, R::STATUS_RESULT::_fail,
                InternetStatus());
    // The player asked and nothing opens: say why, rather than a button that does nothing.
    Message(kRewardNotReady);
    if (callback)
        callback();
}

void IAAController::ShowBanner() {
    if (!IsEnableBanner())
        return;
    m_TempShowBanner = true;
    // The last request within a frame wins: the step re-reads the flag.
    Post([this] {
        if (!IsCanShowBanner() || !m_TempShowBanner)
            return;
        for (int32_t e : Segment(3))
            if (e >= 0 && e < static_cast<int32_t>(m_Networks.size()) &&
                m_Networks[e]->SetActiveBanner(true))
                break;
    });
}

void IAAController::HideBanner() {
    m_TempShowBanner = false;
    Post([this] {
        if (m_TempShowBanner)
            return;
        for (int32_t e : Segment(3))
            if (e >= 0 && e < static_cast<int32_t>(m_Networks.size()) &&
                m_Networks[e]->SetActiveBanner(false))
                break;
    });
}

bool IAAController::IsAdsShowing() const {
    return std::all_of(m_Networks.begin(), m_Networks.end(),
                       [](const AdsNetworkManager* n) { return n->IsAdsShowing(); });
}

void IAAController::DelayShowAdInterstitial() {
    m_NextTimeShowAds = static_cast<float>(Now()) + InterstitialAdsIntervalTime();
}

void IAAController::OnApplicationFocus(bool focused) {
    if (!focused)
        return;
    dispatcher_->RunDeferred(
        owner(), [this] { ShowAdsComeback(); }, 0.3);
}

void IAAController::ShowAdsComeback() {
    if (m_IgnoreAdsReturn) {
        m_IgnoreAdsReturn = false;
        return;
    }
    for (const AdsNetworkManager* n : m_Networks)
        if (n->IsAdsShowing())
            return;
    ShowAppOpenAds(nullptr, "return_game", false);
}

void IAAController::SetShield(bool active) {
    shieldActive_ = active;
    if (def_.setLoadingShield)
        def_.setLoadingShield(active);
}

void IAAController::OpenAds(AdAction showStep) {
    SetShield(true);
    OpenAdsNoLoading(std::move(showStep));
}

void IAAController::OpenAdsNoLoading(AdAction showStep) {
    Post([step = std::move(showStep)]() mutable { RunOnce(step, "ad's show step"); },
         std::max(0.0f, def_.delayShow));
}

void IAAController::HideAds(AdAction afterAd) {
    auto task = [this, after = std::move(afterAd)]() mutable {
        RunOnce(after, "after-ad step");
        HideAdsAction();
    };
    if (def_.delayHide <= 0)
        task();
    else
        Post(std::move(task), def_.delayHide);
}

void IAAController::HideAdsAction() {
    m_NextTimeShowAds = static_cast<float>(Now()) + InterstitialAdsIntervalTime();
    adInFlight_ = false;
    shownBy_ = nullptr;
    ++watchSerial_;
    if (shieldActive_)
        SetShield(false);
}

void IAAController::AdsInterstitialShowSuccess() {
    const int32_t count = def_.addCountFullAds ? def_.addCountFullAds()
                                               : (countFull_ = base::AddSaturated(countFull_, 1));
    using M = Analytics::ML_EVENT_TYPE;
    static constexpr M kEvents[] = {M::fs_force_ad_success_5,  M::fs_force_ad_success_10,
                                    M::fs_force_ad_success_15, M::fs_force_ad_success_20,
                                    M::fs_force_ad_success_25, M::fs_force_ad_success_30};
    if (count > 0 && count % 5 == 0 && count <= 30) {
        const M e = kEvents[count / 5 - 1];
        def_.logMilestone ? def_.logMilestone(e) : Analytics::Tracker::LogEventML(e);
    }
}

void IAAController::OnRewardSuccess() {
    const int32_t count = def_.addCountRewardAds
                              ? def_.addCountRewardAds()
                              : (countReward_ = base::AddSaturated(countReward_, 1));
    using M = Analytics::ML_EVENT_TYPE;
    if (count >= 1 && count <= 5) {
        const M e = static_cast<M>(static_cast<int32_t>(M::fs_reward_ad_success_1) + count - 1);
        def_.logMilestone ? def_.logMilestone(e) : Analytics::Tracker::LogEventML(e);
    }
}

}  // namespace InAppAdvertising
