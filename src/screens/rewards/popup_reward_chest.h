#pragma once
// The reward chest (every fourth win): the chest shakes open with two
// particle bursts, then shows its gems and one item (an undo or an extra
// tube). Claim takes the gems; Claim all (a rewarded ad) also takes the item,
// and may be watched again for another. The chest's counters start again the
// moment it opens, and each amount is saved as it is received.
#include <cstdint>
#include <functional>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"
#include "screens/rewards/reward_rules.h"

namespace engine {
class Popup;
}

namespace gameplay {

class PopupRewardChest : public engine::Behaviour {
  public:
    engine::NodeId panel;     // plays "popupin" / "popupout"
    engine::NodeId imgChest;  // plays "RewardChestOpen" (OpenChest, EndOpenChest, ShowReward)
    engine::NodeId objReward, btnClaim, btnClaimAll;
    engine::NodeId particleSystem, particleSystem2;
    engine::NodeId objGem, objUndo, objAddStick;
    engine::NodeId iconAdsUndo, iconAdsAddStick;
    engine::NodeId textGem, textUndo, textAddStick;
    int32_t rewardDiamond = 0, rewardRollback = 0, rewardAddStick = 0;
    // Where the icons settle, from the reward group's centre.
    static constexpr float kIconX = 150, kIconY = 70;
    static constexpr float kClaimDelay = 1.5f;  // seconds after the reward shows

    // Runs once the popup has gone after a claim (the scene goes on to the next level).
    std::function<void()> onClaimed;
    std::function<int(int, int)> randomInt;

    static PopupRewardChest* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                  const SceneContext& ctx);

    void ShowPopup();
    void OpenChest() {}
    void EndOpenChest();
    void ShowReward();
    void ClaimReward();
    void ClaimAll();
    void ShowRewardTheme() { HideObject(); }
    void HideObject();
    bool shown() const;
    // The reward is shown and not claimed yet.
    bool rewardShown() const { return rewardShown_ && !claimed_; }
    const char* TypeName() const override { return "PopupRewardChest"; }

  private:
    engine::Popup* PopupWidget() const;
    SceneContext ctx_;
    rewards::ChestReward reward_;
    uint32_t serial_ = 0;
    bool rewardShown_ = false;
    bool claimed_ = false;
};

}  // namespace gameplay
