#pragma once
// The rewards after a win, as one screen family (layouts/rewards.json): the
// win popup with its chest and skin bars, the reward chest, the skin reward,
// the praise banner and the free-gem popup. The scene builder binds them
// and hands the win popup to play as its WinView.
#include <functional>

#include "engine/layout.h"
#include "screens/game/scene_context.h"

namespace gameplay {

class PopupWin;
class PopupRewardChest;
class PopupRewardTheme;
class PanelVictoryStep;
class RewardControl;

struct RewardScreens {
    PopupWin* popupWin = nullptr;
    PopupRewardChest* popupRewardChest = nullptr;
    PopupRewardTheme* popupRewardSkin = nullptr;
    PanelVictoryStep* panelVictoryStep = nullptr;
    RewardControl* popupFreeGem = nullptr;
    bool ok() const { return popupWin != nullptr; }
};

// Gems one free-gem ad pays, and its placement.
inline constexpr int kFreeGemAmount = 50;
inline constexpr const char* kFreeGemPlacement = "ra_free_gem";

// Binds the family built into `layout` (null members, with the error
// reported, when a node is missing). `randomInt(lo, hi)` includes both ends.
RewardScreens BindRewardScreens(engine::Engine& e, const engine::LayoutInstance& layout,
                                const SceneContext& ctx, std::function<int(int, int)> randomInt);

// Opens the free-gem popup: a rewarded ad there pays kFreeGemAmount gems,
// saved when paid. What the scene builder hands to other screens
// (SceneContext::openFreeGemPopup).
void OpenFreeGemPopup(RewardControl& popup, const SceneContext& ctx);

}  // namespace gameplay
