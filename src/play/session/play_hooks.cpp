#include "play/session/play_hooks.h"

#include "ads/iaa_controller.h"
#include "analytics/feature_records.h"
#include "analytics/tracker.h"
#include "platform/analytics_client.h"

namespace gameplay {

void PlayHooks::LevelStatus(const LevelStatusEvent& event) {
    using R = Analytics::Feature_LEVEL_STATUS;
    R record;
    record.level = event.level;
    record.time_play = event.time_play;
    record.action_type = event.action == "_start" ? R::ACTION_TYPE::_start
                         : event.action == "_end" ? R::ACTION_TYPE::_end
                                                  : R::ACTION_TYPE::NONE;
    record.result = event.result == "_win"    ? R::RESULT::_win
                    : event.result == "_lose" ? R::RESULT::_lose
                                              : R::RESULT::NONE;
    Analytics::Tracker::LogEvent(record);
}

void PlayHooks::LogEventMLWinLevel(int levelNumber) {
    Analytics::Tracker::LogEventMLWinLevel(levelNumber);
}

void PlayHooks::LogEventMLwin1level() {
    Analytics::Tracker::LogEventMLwin1level();
}

void PlayHooks::LogDirectEvent(std::string_view name) {
    platform::AnalyticsClient().LogEvent(std::string(name), {});
}

void PlayHooks::LogBoosterIn(bool extraTube) {
    using B = Analytics::Feature_BOOSTER;
    B record;
    record.action_name = B::ACTION_NAME::_in;
    record.currency = B::CURRENCY::_ads;
    record.product_id = extraTube ? B::PRODUCT_ID::_morepillar : B::PRODUCT_ID::_rollback;
    Analytics::Tracker::LogEvent(record);
}

void PlayHooks::ShopEvent(std::string_view action) {
    using R = Analytics::Feature_SHOP;
    R record;
    record.action_type = action == "_start"    ? R::ACTION_TYPE::_start
                         : action == "_end"    ? R::ACTION_TYPE::_end
                         : action == "_action" ? R::ACTION_TYPE::_action
                                               : R::ACTION_TYPE::NONE;
    Analytics::Tracker::LogEvent(record);
}

namespace {

// The game's ads: the registered ad controller when there is one, else the
// defaults (no ad; the callback at once).
class AdsPlayHooks final : public PlayHooks {
  public:
    void ShowInterstitialAds(std::function<void()> done, std::string_view placement,
                             bool ignoreAdsInterval) override {
        if (auto* c = InAppAdvertising::IAAController::Instance())
            c->ShowInterstitialAds(std::move(done), std::string(placement), ignoreAdsInterval);
        else
            PlayHooks::ShowInterstitialAds(std::move(done), placement, ignoreAdsInterval);
    }
    void ShowRewardAds(std::function<void()> callback, std::function<void()> reward,
                       std::string_view placement) override {
        if (auto* c = InAppAdvertising::IAAController::Instance())
            c->ShowRewardAds(std::move(callback), std::move(reward), std::string(placement));
        else
            PlayHooks::ShowRewardAds(std::move(callback), std::move(reward), placement);
    }
    bool IsShowingAd() const override {
        auto* c = InAppAdvertising::IAAController::Instance();
        return c != nullptr && c->IsAdInFlight();
    }
};

}  // namespace

PlayHooks& DefaultPlayHooks() {
    static AdsPlayHooks hooks;
    return hooks;
}

}  // namespace gameplay
