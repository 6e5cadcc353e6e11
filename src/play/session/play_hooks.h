#pragma once
// What puzzle play calls in systems that come later (analytics, the ad
// controller, the HUD, tutorials, the rating prompt, the win popup). The
// defaults do what play needs when none of them is there: events go nowhere,
// the interstitial callback runs at once, the HUD refresh does nothing, and
// the win screen is play's own small default. The analytics calls go to
// Analytics::Tracker.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gameplay {

// The analytics level-status event, with its parameters as text.
struct LevelStatusEvent {
    std::string action;  // "_start" or "_end"
    std::string result;  // "" or "_win"
    std::string level;   // file index
    std::string time_play;
};

class PlayHooks {
  public:
    virtual ~PlayHooks() = default;

    // ---- analytics ----
    virtual void LevelStatus(const LevelStatusEvent& event);
    virtual void LogEventMLWinLevel(int levelNumber);
    virtual void LogEventMLwin1level();
    // An event sent as it is, without a record ("show_reward_ad_win_reward").
    virtual void LogDirectEvent(std::string_view name);
    // The booster event of an item received for an ad (`extraTube`: the
    // extra tube, else the undo).
    virtual void LogBoosterIn(bool extraTube);
    // The shop analytics event: `action` "_start" when a skin screen is shown.
    virtual void ShopEvent(std::string_view action);

    // ---- ads ----
    // The interstitial at `placement`; `done` runs when it closed, or at once
    // when none is shown.
    virtual void ShowInterstitialAds(std::function<void()> done, std::string_view /*placement*/,
                                     bool /*ignoreAdsInterval*/) {
        if (done)
            done();
    }
    // A rewarded ad at `placement`: `reward` runs only when the ad's reward is
    // earned; `callback` runs when no ad can be shown (at once) or when the ad
    // closes or fails.
    virtual void ShowRewardAds(std::function<void()> callback, std::function<void()> /*reward*/,
                               std::string_view /*placement*/) {
        if (callback)
            callback();
    }
    // An ad is on screen (the pause handling writes the resume record only
    // when the app leaves while none is, or comes back while one is).
    virtual bool IsShowingAd() const { return false; }

    // ---- HUD ----
    // Counters, level label, skip button, extra-tube bubble and item buttons.
    virtual void RefreshHud() {}
    virtual void RefreshHudCounters() {}
    // True when the HUD opened its own win popup (then play's default is not shown).
    virtual bool OpenWinPopup() { return false; }
    virtual bool IsWinPopupShown() const { return false; }

    // ---- tutorials, keyed by the level file index ----
    virtual void OnLevelStartTutorials(int /*indexLevel*/) {}
    // First-level guide: 1 = second step (a tube lifted), 0 = first step, -1 closed.
    virtual void FirstLevelGuide(int /*step*/) {}
    // Second-level guide: marks shown while a tube is lifted, hidden after a pour.
    virtual void SecondLevelGuideMarks(bool /*shown*/) {}
    virtual void SecondLevelGuideAdvance() {}
    virtual void CheckExtraTubeTutorial() {}
    virtual void HideExtraTubeTutorial() {}

    // ---- rating ----
    virtual void CallRate() {}
};

// The hooks play uses when nothing else is configured.
PlayHooks& DefaultPlayHooks();

}  // namespace gameplay
