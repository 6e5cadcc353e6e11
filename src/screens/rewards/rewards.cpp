/*
 * Binds the reward popups from one layout, joins them, and opens the free-gem popup. The win popup
 * gets pointers to the banner, chest and skin reward, which it later opens and hides itself.
 */
#include "screens/rewards/rewards.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "play/session/play_hooks.h"
#include "screens/rewards/panel_victory_step.h"
#include "screens/rewards/popup_reward_chest.h"
#include "screens/rewards/popup_reward_theme.h"
#include "screens/rewards/popup_win.h"
#include "screens/rewards/reward_control.h"
#include "screens/rewards/reward_rules.h"

namespace gameplay {

RewardScreens BindRewardScreens(engine::Engine& e, const engine::LayoutInstance& layout,
                                const SceneContext& ctx, std::function<int(int, int)> randomInt) {
    RewardScreens s;
    s.panelVictoryStep = PanelVictoryStep::Bind(e, layout);
    s.popupRewardChest = PopupRewardChest::Bind(e, layout, ctx);
    s.popupRewardSkin = PopupRewardTheme::Bind(e, layout, ctx);
    s.popupFreeGem = RewardControl::Bind(e, layout, "popupFreeGem", "FreeGem", ctx.play);
    // All or nothing: one failed part returns an empty set, so ok() is false and the win popup is
    // not left with partners that are null.
    if (s.panelVictoryStep == nullptr || s.popupRewardChest == nullptr ||
        s.popupRewardSkin == nullptr || s.popupFreeGem == nullptr)
        return {};
    s.popupWin = PopupWin::Bind(e, layout, ctx);
    if (s.popupWin == nullptr)
        return {};
    s.panelVictoryStep->randomInt = randomInt;
    s.popupRewardChest->randomInt = randomInt;
    s.popupWin->randomInt = randomInt;
    s.popupWin->victory = s.panelVictoryStep;
    s.popupWin->chest = s.popupRewardChest;
    s.popupWin->theme = s.popupRewardSkin;
    return s;
}

void OpenFreeGemPopup(RewardControl& popup, const SceneContext& ctx) {
    // Opening again would replace the action of the popup already up.
    if (popup.shown())
        return;
    engine::Engine& e = popup.engine();
    const engine::NodeId owner = popup.node();
    // Runs on Use. It holds the engine by reference, so the engine must outlive the popup; the
    // context is a copy.
    auto watch = [&e, owner, ctx] {
        if (ctx.hooks == nullptr)
            return;
        auto paid = [ctx] {
            // Credited only in the paid callback, and before the counters are refreshed.
            if (ctx.profile != nullptr)
                rewards::CreditGems(*ctx.profile, kFreeGemAmount);
            ctx.hooks->RefreshHudCounters();
        };
        ctx.hooks->ShowRewardAds(nullptr, e.Bind(owner, std::move(paid)), kFreeGemPlacement);
    };
    popup.Open("ui/gem", std::move(watch), fmt::format("+{} gems", kFreeGemAmount));
}

}  // namespace gameplay
