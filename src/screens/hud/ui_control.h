#pragma once
// The play screen's heads-up display (layouts/hud.json): the level label, the
// booster buttons with their free-count badges and ad icons, the skip button,
// the extra-tube bubble, the triple-speed label, the hint-mode look and the
// message banner. Which buttons are shown follows the player's progress
// through DataConstant's thresholds. The buttons call the play controller.
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "engine/math.h"
#include "level/type_gameplay.h"
#include "play/session/play_views.h"

namespace engine {
class Engine;
class Button;
}  // namespace engine

namespace gameplay {

class GameplayManager;

class UIControl : public engine::BehaviourOf<UIControl>, public HudView {
  public:
    engine::NodeId textLevel;
    engine::NodeId textHint, objAdsHint, imgAdsHint;
    engine::NodeId textUndo, objAdsUndo, imgAdsUndo;
    engine::NodeId btnHint, btnUndo, btnBonusBottle, btnReplay, btnSetting, btnShop;
    engine::NodeId btnMap, btnHome, btnX3;
    engine::NodeId objBtnUndo, objBtnTube;
    engine::NodeId objAdsTube;
    engine::NodeId skipLevelButton;
    engine::NodeId notiTube;
    engine::NodeId popupHint;
    engine::NodeId txtTimex3, objtxtTimex3;
    engine::NodeId objBlockAds, canvasBlockAds, txtBlock;
    engine::NodeId panelMain;
    // The win popup and the reward popups (screens/rewards), set by the scene builder.
    engine::NodeId popupWin, popupRewardSkin, popupRewardChest, popupFreeGem;

    // The play controller its buttons call (the scene builder's).
    engine::Ref<GameplayManager> controller;

    // Binds the HUD of an instantiated game scene to `controller` (null, with
    // the error reported, when the layout lacks a node).
    static UIControl* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                           engine::Ref<GameplayManager> controller);

    // Counters and level label.
    void UpdateMainUI() override;
    void CheckSkipLevel(TypeGameplay typeGameplay) override;
    void CheckActiveItem() override;
    void CheckNotiTube() override;
    void DeactiveNotiTube() override;
    // Hides the extra-tube ad icon; the extra-tube button's position.
    engine::Vec2 CallTutorialTube() override;
    // The extra-tube ad icon shows exactly when a tap on the button would
    // ask for an ad: not in hint mode, not while the guide offers the tube
    // for free, not once the extra tube cannot grow.
    void UpdateAdsTubeIcon();
    void ActiveHintUI() override;
    void DeactiveHintUI() override;
    engine::NodeId levelLabel() const override { return textLevel; }
    engine::NodeId extraTubeButton() const override { return btnBonusBottle; }
    bool hintLook() const { return hintLook_; }
    // The message banner; dropped while one is shown.
    void ActiveBlockAds(const std::string& showText) override;
    bool bannerShown() const;
    // Shows or hides panel 0 (panelMain); other panels come with their screens.
    void SetActiveOnj(int index, bool isactive);
    bool CheckActiveEndPanel() const;
    // Resets the failure counters and opens the win popup.
    void ActiveEndPanel() override;
    // The level map; hint mode ends first so the map cannot carry it to another level.
    void OpenMapList();
    // Opens the level map (set by the scene builder; none: the button only ends hint mode).
    std::function<void()> onOpenMap;
    // The triple-speed label: shown with `seconds` left as mm:ss, hidden at 0.
    void ShowTimeX3(int seconds) override;

    void Update(float) override;
    const char* TypeName() const override { return "UIControl"; }

  private:
    void Wire(engine::NodeId button, void (*action)(GameplayManager&));
    GameplayManager* Gm() const;
    void SetButtonInteractable(engine::NodeId button, bool on);
    void Tint(engine::NodeId n, engine::Color c);
    bool ExtraTubeCostsAd() const;
    bool hintLook_ = false;
    engine::Color adsIconColour_{1, 1, 1, 1};
};

// "mm:ss" of a remaining time in whole seconds (minutes may pass 99).
std::string FormatMinutesSeconds(int seconds);

}  // namespace gameplay
