#include "ads/ads_system.h"

#include <fmt/format.h>

#include <algorithm>

#include "ads/iaa_table_gui.h"
#include "base/json.h"
#include "base/resources.h"
#include "core/config.h"
#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "platform/reachability.h"
#include "platform/system_language.h"

namespace InAppAdvertising {

namespace {
std::string S(const char* pointer, const char* def = "") {
    return core::config::Get<std::string>("ads", pointer, def);
}
}  // namespace

double LongestAdSeconds(const platform::SimConfig& sim) {
    using platform::SimFormat;
    double longest = 0;
    for (int n = 0; n < 2; ++n) {
        for (SimFormat f : {SimFormat::AppOpen, SimFormat::Interstitial, SimFormat::Rewarded}) {
            const auto& c = sim.At(static_cast<platform::SimNetwork>(n), f);
            longest = std::max({longest, c.countdown, c.viewerSeconds});
        }
    }
    return longest;
}

base::Result<std::unique_ptr<AdsSystem>> AdsSystem::Create(AdsSystemDef def) {
    const std::string path = def.simConfigPath.empty()
                                 ? (base::resources::Root() / "config" / "ads_sim.json").string()
                                 : def.simConfigPath;
    auto sim = platform::LoadSimConfig(path);
    if (!sim)
        return base::MakeError(sim.error());
    std::unique_ptr<AdsSystem> s(new AdsSystem());
    core::MainThreadDispatcher& d =
        def.dispatcher ? *def.dispatcher : core::MainThreadDispatcher::Instance();
    s->worker_ = std::make_shared<platform::SimWorker>(def.workerThread);
    s->simulation_ = std::make_unique<platform::AdsSimulation>(*sim, d, s->worker_);

    IAAControllerDef c = std::move(def.controller);
    c.dispatcher = &d;
    if (c.activeNetwork.empty())
        c.activeNetwork = core::config::Get<std::vector<int32_t>>(
            "ads", "/activeNetwork", {-100, 1, 0, -99, 0, -99, -100, 1});
    c.delayShow = core::config::GetInRange<float>("ads", "/delayShow", 0.5f, 0, 60);
    c.delayHide = core::config::GetInRange<float>("ads", "/delayHide", 0.0f, 0, 60);
    // The watchdog waits out the longest ad the networks can play (its
    // countdown, or the simulated viewer's time), the show delay and a margin;
    // while the ad is still on screen it waits on.
    c.showWatchdogSeconds =
        c.delayShow + static_cast<float>(LongestAdSeconds(*sim)) +
        core::config::GetInRange<float>("ads", "/showWatchdogMarginSeconds", 10.0f, 0, 600);
    platform::AdsSimulation* simulation = s->simulation_.get();
    c.adOnScreen = [simulation] { return simulation->Screen().has_value(); };
    c.drawDebugGUI = c.drawDebugGUI || core::config::Get<bool>("ads", "/drawDebugGUI", false);
    s->controller_ = std::make_unique<IAAController>(std::move(c));

    Max::MaxNetworkDef m;
    m.sdk = s->simulation_->Max();
    m.m_MaxSdkKey = S("/max/sdkKey");
    m.m_AndroidInterstitialAdUnitId = S("/max/interstitialUnitId");
    m.m_AndroidRewardedAdUnitId = S("/max/rewardedUnitId");
    m.m_AndroidBannerAdUnitId = S("/max/bannerUnitId");
    m.m_Network_AdMob = core::config::Get<std::vector<std::string>>("ads", "/max/networkAdMob", {});
    m.ID_Admob_Bidding =
        core::config::Get<std::vector<std::string>>("ads", "/max/admobBiddingIds", {});
    s->max_ = std::make_unique<Max::MaxNetworkManager>(*s->controller_, std::move(m));

    AdMob::AdMobNetworkDef a = std::move(def.admob);
    a.sdk = s->simulation_->AdMob();
    a.bannerUnitId = S("/admob/bannerUnitId");
    a.appOpenUnitId = S("/admob/appOpenUnitId");
    s->admob_ = std::make_unique<AdMob::AdMobNetworkManager>(*s->controller_, std::move(a));
    s->controller_->SetNetworks({s->max_.get(), s->admob_.get()});
    s_instance = s.get();
    return s;
}

AdsSystem::~AdsSystem() {
    if (s_instance == this)
        s_instance = nullptr;
    // The SDK's thread first finishes what it holds (its answers find the
    // dispatcher stopped and are dropped); then the adapters go before the
    // controller they point at.
    if (worker_)
        worker_->WaitIdle();
    max_.reset();
    admob_.reset();
    controller_.reset();
    simulation_.reset();
    worker_.reset();
}

void AdsSystem::Start() {
    if (started_)
        return;
    started_ = true;
    controller_->Start();
}

std::string AdsSystem::DumpJson() const {
    base::Json j;
    const float next = controller_->NextTimeShowAds();
    j["m_NextTimeShowAds"] =
        next >= IAAController::kTimerClosed ? base::Json("closed") : base::Json(next);
    j["timerOpen"] = controller_->Now() >= next;
    j["m_TempShowBanner"] = controller_->m_TempShowBanner;
    j["adInFlight"] = controller_->IsAdInFlight();
    j["loadingShield"] = controller_->LoadingShieldActive();
    std::vector<std::vector<std::string>> grid(2);
    max_->FillGUIContent(grid, 0);
    admob_->FillGUIContent(grid, 1);
    const char* cols[] = {"network", "appOpen", "interstitial", "rewarded", "banner"};
    base::Json nets = base::Json::array();
    for (const auto& row : grid) {
        base::Json r;
        for (int i = 0; i < 5; ++i)
            r[cols[i]] = row[i];
        nets.push_back(r);
    }
    j["networks"] = nets;
    if (auto screen = simulation_->Screen())
        j["screen"] = fmt::format("{} {} {:.1f}", platform::SimNetworkName(screen->network),
                                  platform::SimFormatName(screen->format),
                                  screen->Remaining(simulation_->Now()));
    return j.dump();
}

void IAAControllerObject::Awake() {
    core::MainThreadDispatcher::Instance();
    if (engine().FindObjectOfType<IAAControllerObject>(false) != this) {
        engine().Destroy(node());
        return;
    }
    engine().DontDestroyOnLoad(node());
    // Every step the ad system queues is bound to this object: none runs
    // once the game it serves is gone.
    if (AdsSystem* s = AdsSystem::Instance())
        s->controller().SetOwner(engine().OwnerOf(node()));
    // The desktop's own facts: its locale's language (the location check
    // reads it when it wakes, after this object in every scene), and the
    // outcome of its last request for the reachability. The engine's flag
    // still turns the network off for a test.
    engine::Engine* e = &engine();
    e->platform().systemLanguage = platform::SystemLanguage();
    IAAController::SetInternetReachability(
        [e] { return e->platform().internetReachable && platform::InternetReachable(); });
    owner_ = true;
    // The overlay listens for its key always; it opens at once when the
    // scene setting or the stored "DrawDebugAds" asks for it.
    const bool draw = core::config::Get<bool>("ads", "/drawDebugGUI", false) ||
                      core::Settings().GetInt("DrawDebugAds", 0) != 0;
    AddGUI(engine(), draw);
}

void IAAControllerObject::OnDestroy() {
    if (owner_)
        IAAController::SetInternetReachability(nullptr);
}

void IAAControllerObject::Start() {
    if (AdsSystem* s = AdsSystem::Instance())
        s->Start();
}

void IAAControllerObject::OnApplicationPause(bool paused) {
    if (AdsSystem* s = AdsSystem::Instance(); s && s->started())
        s->controller().OnApplicationFocus(!paused);
}

void EnsureAdsControllerObject(engine::Engine& e) {
    if (e.FindObjectOfType<IAAControllerObject>(true))
        return;
    e.AddBehaviour<IAAControllerObject>(e.CreateNode("IAAController"));
}

}  // namespace InAppAdvertising
