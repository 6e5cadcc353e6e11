#pragma once
// The win popup: the board dims, confetti, the praise banner, and the panel
// with two bars, the reward chest (every fourth win) and the skin reward,
// and two ways on: Next, or a rewarded ad that pays `levelPassedReward` gems
// and goes on 1.5 s later. Both bars are decided when the popup opens; the
// "PopupWin" clip calls the steps that count them at its authored moments.
// A full chest bar hands over to the chest (then the next level), a full
// skin bar to the skin reward (then this popup again, counting nothing).
// Once a way on is chosen the buttons are locked, and every hand-off still
// pending is dropped when the board changes.
#include <cstdint>

#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/layout.h"
#include "play/session/play_views.h"
#include "screens/game/scene_context.h"
#include "screens/rewards/reward_rules.h"

namespace gameplay {

class PanelVictoryStep;
class PopupRewardChest;
class PopupRewardTheme;

class PopupWin : public engine::Behaviour, public WinView {
  public:
    static constexpr const char* RATED = "rated";
    static constexpr float kHandOffDelay = 1.0f;  // a full bar to its popup
    static constexpr float kAdNextDelay = 1.5f;   // the ad's reward to the next level

    engine::NodeId animator;  // "Panel": plays "PopupWin"
    engine::NodeId title;     // "textWinTitle"
    engine::NodeId fillRewardProgress, textRewardProgress;
    engine::NodeId themeProcess, fillThemeProgress, textThemeProgress, iconTheme;
    engine::NodeId btnAds, txtBtnAds, btnNext;
    engine::NodeId confettiLeft, confettiRight;
    int32_t levelPassedReward = 0;
    engine::AudioSource audioWin{"sfx/win"};

    PanelVictoryStep* victory = nullptr;
    PopupRewardChest* chest = nullptr;
    PopupRewardTheme* theme = nullptr;
    std::function<int(int, int)> randomInt;

    // On the "PopupWin" node of layouts/rewards.json; null (reported) when broken.
    static PopupWin* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                          const SceneContext& ctx);

    // WinView: a level was won (ShowPopup), the board moved on (Hide).
    void Show(int levelNumber) override;
    void Hide() override;
    // The win popup or one of its reward popups is up.
    bool shown() const override;
    engine::NodeId overlayLayer() const override;

    void ShowPopup();
    // Again after the skin reward: the bars as they stand, no counting.
    void ShowAgain();
    // Steps of the "PopupWin" clip.
    void SetLevelChestProgress();
    void SetThemeReward();
    void EndAnim();
    void RunSlider() {}
    // The buttons.
    void ButtonNextLevel();
    void OnClickWatchAdsWinReward();

    // Next takes taps.
    bool nextReady() const;
    bool popupShown() const;
    const rewards::WinBars& bars() const { return bars_; }

    void Update(float dt) override;
    bool WantsPointer() const override { return true; }  // the dimming takes every tap
    const char* TypeName() const override { return "PopupWin"; }

  private:
    void SetButtons(bool on);
    void Lock();
    void GoNext();
    void HandOffChest();
    void HandOffSkin();
    void ShowChestBar(bool animate);
    void ShowSkinBar(bool animate);
    bool SameBoard() const;

    SceneContext ctx_;
    rewards::WinBars bars_;
    uint32_t serial_ = 0;
    int level_ = 0;
    bool locked_ = false;
    bool animating_ = false;
};

}  // namespace gameplay
