#include "screens/splash/splash.h"

#include <algorithm>

#include "ads/ads_system.h"
#include "ads/iaa_controller.h"
#include "analytics/remote_config_controller.h"
#include "analytics/tracker_controller.h"
#include "base/log.h"
#include "core/main_thread_dispatcher_object.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "profile/settings_keys.h"
#include "screens/ads/ad_screen_view.h"
#include "widgets/ui_layout.h"

namespace meta {

void Splash::Awake() {
    engine().SetTargetFrameRate(60);
}

void Splash::Start() {
    // The bar runs from the start, so it fills while the version shows (a
    // bar that began only after the 2 s would never move on a launch that
    // goes straight on to the game).
    barRunning_ = true;
    barTime_ = 0.0f;
    engine().tasks().After(node(), 0.0f, [this] {
        if (engine::Node* n = engine().Get(textVersion); n && n->text)
            n->text->text = "VERSION - " + engine().platform().version;
    });
    engine().tasks().After(node(), versionTime, [this] {
        core::ISettingsStore& s = core::Settings();
        const std::string key(settings::kFirstOpen.key);
        if (!s.HasKey(key)) {
            s.SetInt(key, 1);
            s.Save();
            LoadScene();
            return;
        }
        auto* rc = Analytics::RemoteConfigController::Instance();
        if (rc == nullptr || !rc->isFirebaseInitialized || rc->startapp_enable == 0) {
            LoadScene();
            return;
        }
        const float t =
            rc->time_load_startapp < 0 ? 5.0f : static_cast<float>(rc->time_load_startapp);
        base::log::Info("time_load_startapp_{}", t);
        engine().tasks().After(node(), t, [this, t] {
            base::log::Info("show start ads{}", t);
            auto* ads = InAppAdvertising::IAAController::Instance();
            if (ads == nullptr) {
                LoadScene();
                return;
            }
            ads->ShowAppOpenAds(engine().Bind(node(), [this] { LoadScene(); }), "Open_Ads", false);
        });
    });
}

void Splash::Update(float dt) {
    if (loadAsked_ && engine().activeScene() == gameSceneIndex) {
        StepHandOver(dt);
        return;
    }
    if (!barRunning_)
        return;
    barTime_ += dt;
    // Linear to 0.5 over 2.5 s, then to 1 over 0.5 s.
    float f = barTime_ <= kBarHalfTime
                  ? 0.5f * barTime_ / kBarHalfTime
                  : 0.5f + 0.5f * std::min(1.0f, (barTime_ - kBarHalfTime) / kBarFullTime);
    SetFill(f);
}

void Splash::SetFill(float amount) {
    if (engine::Node* n = engine().TryGet(fillLoading); n && n->image)
        n->image->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

float Splash::Fill() const {
    const engine::Node* n = engine().TryGet(fillLoading);
    return n && n->image ? n->image->fillAmount : 0.0f;
}

namespace {

void StopTaps(engine::Engine& e, engine::NodeId n) {
    if (engine::Node* node = e.TryGet(n); node && node->image)
        node->image->raycastTarget = false;
    for (engine::NodeId c : e.Children(n))
        StopTaps(e, c);
}

}  // namespace

void Splash::StepHandOver(float dt) {
    engine::Engine& e = engine();
    if (handOverTime_ < 0) {
        // The first frame of the game scene: go over everything it built
        // (its first frames, before the board is laid out, stay hidden).
        handOverTime_ = 0;
        handOverFrom_ = Fill();
        barRunning_ = false;
        e.SetAsLastSibling(node());
        StopTaps(e, node());
    } else {
        handOverTime_ += dt;
    }
    const float filled = std::min(1.0f, handOverTime_ / kHandOverFillTime);
    SetFill(handOverFrom_ + (1.0f - handOverFrom_) * filled);
    const float fade =
        std::clamp((handOverTime_ - kHandOverFillTime) / kHandOverFadeTime, 0.0f, 1.0f);
    if (engine::Node* n = e.Get(node()))
        n->alpha = 1.0f - fade;
    if (fade >= 1.0f)
        e.Destroy(node());
}

void Splash::LoadScene() {
    if (loadAsked_)
        return;  // the hand-over is under way
    loadAsked_ = true;
    // The splash outlives the scene change to hand over (StepHandOver).
    engine().DontDestroyOnLoad(node());
    engine().LoadScene(gameSceneIndex);
}

Splash* BuildSplashScene(engine::Engine& e, float versionTime) {
    // The splash's app-open ad and remote configuration answer through the
    // dispatcher, so it exists from scene 0 on.
    core::EnsureMainThreadDispatcher(e);
    Analytics::EnsureTrackerController(e);
    Analytics::EnsureRemoteConfigController(e);
    InAppAdvertising::EnsureAdsControllerObject(e);
    auto layout = e.layouts().Instantiate(e, "splash");
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    Splash s;
    engine::LayoutBinder bind(*layout, "the splash");
    bind.Node("textVersion", s.textVersion).Node("fillLoading", s.fillLoading);
    if (!bind.FinishOrReport(e.layouts())) {
        return nullptr;
    }
    Splash* splash = e.AddBehaviour<Splash>(layout->root());
    InAppAdvertising::BuildAdScreens(e);
    splash->textVersion = s.textVersion;
    splash->fillLoading = s.fillLoading;
    splash->versionTime = versionTime;
    return splash;
}

void RegisterSplashScene(engine::Engine& e, float versionTime) {
    AllowUILayoutKey(e.layouts());
    e.RegisterScene(kSplashSceneIndex,
                    [versionTime](engine::Engine& en) { BuildSplashScene(en, versionTime); });
}

}  // namespace meta
