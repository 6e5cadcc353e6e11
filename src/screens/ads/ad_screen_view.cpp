#include "screens/ads/ad_screen_view.h"

#include <cmath>

#include "ads/ads_system.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/layout.h"

namespace InAppAdvertising {

namespace {
void SetText(engine::Engine& e, engine::NodeId n, const std::string& text) {
    if (engine::Node* node = e.TryGet(n); node && node->text && node->text->text != text)
        node->text->text = text;
}
}  // namespace

void AdScreenView::Start() {
    if (auto* close = engine().GetBehaviour<engine::Button>(btnCloseAd))
        close->BindClick(node(), [this] { OnClose(); });
    if (auto* banner = engine().GetBehaviour<engine::Button>(adBanner))
        banner->onClick = [] {
            if (AdsSystem* s = AdsSystem::Instance())
                s->simulation().ClickBanner();
        };
}

void AdScreenView::OnClose() {
    AdsSystem* s = AdsSystem::Instance();
    if (s == nullptr)
        return;
    // The SDK's own ad, if it is still up; else the one it never reported closed.
    if (!s->simulation().Close())
        s->controller().SettleSilentAd();
}

void AdScreenView::Update(float) {
    AdsSystem* s = AdsSystem::Instance();
    engine::Engine& e = engine();
    std::optional<platform::SimScreen> screen = s ? s->simulation().Screen() : std::nullopt;
    bool silent = false;  // the SDK's ad is gone, its close never reported
    if (s) {
        const double now = s->simulation().Now();
        if (!s->controller().IsAdInFlight()) {
            lastScreen_.reset();
            goneAt_ = -1;
        } else if (screen) {
            lastScreen_ = screen;
            goneAt_ = -1;
        } else if (lastScreen_) {
            if (goneAt_ < 0)
                goneAt_ = now;
            // Past the controller's own delay the SDK is not going to say it.
            if (now - goneAt_ >= kSilentSeconds + s->controller().DelayHideSeconds()) {
                screen = lastScreen_;
                silent = true;
            }
        }
    }
    if (e.ActiveInHierarchy(adScreen) != screen.has_value())
        e.SetActive(adScreen, screen.has_value());
    if (s)
        e.SetActive(objLoadingAdsShield, s->controller().LoadingShieldActive() && !screen);
    if (s && e.ActiveInHierarchy(adBanner) != s->simulation().BannerVisible())
        e.SetActive(adBanner, s->simulation().BannerVisible());
    if (!screen)
        return;
    const double left = screen->Remaining(s->simulation().Now());
    const int seconds = static_cast<int>(std::ceil(left));
    const bool rewarded = screen->format == platform::SimFormat::Rewarded;
    SetText(e, txtAdTitle,
            rewarded                                         ? "Rewarded ad"
            : screen->format == platform::SimFormat::AppOpen ? "App-open ad"
                                                             : "Interstitial ad");
    SetText(e, txtAdNetwork, std::string("simulated ") + platform::SimNetworkName(screen->network));
    std::string countdown;
    if (rewarded && silent)
        countdown = screen->rewardEarned ? "Reward earned" : "";  // nothing more to earn
    else if (rewarded)
        countdown =
            screen->rewardEarned ? "Reward earned" : "Reward in " + std::to_string(seconds) + " s";
    else if (seconds > 0)
        countdown = "Close in " + std::to_string(seconds) + " s";
    SetText(e, txtAdCountdown, countdown);
    // Interstitials close only after the countdown; a rewarded ad may be
    // left early, for nothing.
    const bool closable = rewarded || left <= 0;
    if (e.ActiveInHierarchy(btnCloseAd) != closable)
        e.SetActive(btnCloseAd, closable);
}

AdScreenView* BuildAdScreens(engine::Engine& e) {
    auto layout = e.layouts().Instantiate(e, "ad_screens");
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    AdScreenView v;
    engine::LayoutBinder bind(*layout, "the ad screens");
    bind.Node("AdScreen", v.adScreen)
        .Node("txtAdTitle", v.txtAdTitle)
        .Node("txtAdNetwork", v.txtAdNetwork)
        .Node("txtAdCountdown", v.txtAdCountdown)
        .Node("btnCloseAd", v.btnCloseAd)
        .Node("objLoadingAdsShield", v.objLoadingAdsShield)
        .Node("AdBanner", v.adBanner)
        .Node("txtAdBanner", v.txtAdBanner);
    if (!bind.FinishOrReport(e.layouts())) {
        return nullptr;
    }
    auto* view = e.AddBehaviour<AdScreenView>(layout->root());
    view->adScreen = v.adScreen;
    view->txtAdTitle = v.txtAdTitle;
    view->txtAdNetwork = v.txtAdNetwork;
    view->txtAdCountdown = v.txtAdCountdown;
    view->btnCloseAd = v.btnCloseAd;
    view->objLoadingAdsShield = v.objLoadingAdsShield;
    view->adBanner = v.adBanner;
    view->txtAdBanner = v.txtAdBanner;
    SetText(e, v.txtAdBanner, "Banner ad (simulated)");
    return view;
}

}  // namespace InAppAdvertising
