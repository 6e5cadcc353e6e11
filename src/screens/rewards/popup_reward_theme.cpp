/*
 * Offers one new skin, which the player claims freely, claims by watching an ad, or gives up.
 * ShowNewTheme sets up the choice and opens the popup; the three click handlers all lead to
 * Settle, which records the outcome, tells the owner through onSettled and closes. settled_ lets
 * only the first choice count, and serial_ lets a late ad answer be matched to the offer it was
 * started for.
 */
#include "screens/rewards/popup_reward_theme.h"

#include "core/constants.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/user_data_manager.h"
#include "screens/rewards/detail/reward_ui.h"
#include "screens/rewards/reward_rules.h"

namespace gameplay {

namespace ui = rewards::detail;

namespace {

// Falls back to 0 without a play manager, so the value can be compared in either case.
uint32_t SerialOf(const SceneContext& ctx) {
    const GameplayManager* gm = ctx.play.Get();
    return gm != nullptr ? gm->boardSerial() : 0;
}

// Chooses the title by skin type. A missing profile, an unknown id and a real background all end
// at the last line, so the title is never empty.
const char* KindLine(const UserDataManager* p, int32_t id) {
    if (p != nullptr) {
        const auto it = p->dic_themeDatas().find(id);
        if (it != p->dic_themeDatas().end()) {
            switch (it->second.typeSkin) {
                case TypeSkin::Bottle:
                    return "New tube!";
                case TypeSkin::Lid:
                    return "New lid!";
                case TypeSkin::Theme:
                    break;
            }
        }
    }
    return "New background!";
}

}  // namespace

// Node ids go into locals first; the behaviour is added only when the layout is complete and the
// popup exists, and null is returned otherwise.
PopupRewardTheme* PopupRewardTheme::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                         const SceneContext& ctx) {
    engine::NodeId root, panel, claim, claimAds, lost, icon, title;
    engine::LayoutBinder bind(layout, "the skin reward");
    bind.Node("PopupRewardTheme", root)
        .Node("panelThemeReward", panel)
        .Node("btnClaimSkin", claim)
        .Node("btnClaimAdsSkin", claimAds)
        .Node("btnLostIt", lost)
        .Node("iconThemeReward", icon)
        .Node("textThemeReward", title);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, root, "layouts/rewards.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* t = e.AddBehaviour<PopupRewardTheme>(root);
    t->panel = panel;
    t->btnClaim = claim;
    t->btnClaimAds = claimAds;
    t->btnLostIt = lost;
    t->iconTheme = icon;
    t->textTitle = title;
    t->ctx_ = ctx;
    ui::OnClick(e, claim, root, [t] { t->ClickClaim(); });
    ui::OnClick(e, claimAds, root, [t] { t->ClickClaimAds(); });
    ui::OnClick(e, lost, root, [t] { t->ClickLostIt(); });
    return t;
}

engine::Popup* PopupRewardTheme::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

bool PopupRewardTheme::shown() const {
    return engine().ActiveSelf(node());
}

// Starts a new offer, replacing the id and state of the previous one. Exactly one of the two claim
// buttons is active, chosen by adsGated, while the refuse button is left as it is.
void PopupRewardTheme::ShowNewTheme(int32_t id, bool adsGated) {
    engine::Engine& e = engine();
    idNewTheme = id;
    adsNextSkin = adsGated;
    settled_ = false;
    serial_ = SerialOf(ctx_);
    // The picture name is built from the id: 12 gives "skin:12".
    SetIconTheme("skin:" + std::to_string(id));
    ui::SetText(e, textTitle, KindLine(ctx_.profile, id));
    e.SetActive(btnClaim, !adsGated);
    e.SetActive(btnClaimAds, adsGated);
    // Settle disabled all three for the previous offer, so they must be enabled again.
    for (engine::NodeId b : {btnClaim, btnClaimAds, btnLostIt})
        ui::SetInteractable(e, b, true);
    e.SetAsLastSibling(node());
    PopupWidget()->Open();
}

void PopupRewardTheme::ClickClaim() {
    // The free claim is not there for an ad-gated skin (its button is hidden).
    if (settled_ || adsNextSkin)
        return;
    Settle(true);
}

void PopupRewardTheme::ClickClaimAds() {
    if (settled_ || ctx_.hooks == nullptr)
        return;
    // Copied into the callback because the next ShowNewTheme replaces serial_; an answer from an
    // earlier board then fails the comparison.
    const uint32_t serial = serial_;
    auto paid = [this, serial] {
        // The ad may finish after another choice, on a later offer's board or once the popup has
        // gone; in each case the skin is not granted.
        if (settled_ || serial != serial_ || !shown())
            return;
        Settle(true);
    };
    ctx_.hooks->ShowRewardAds(nullptr, engine().Bind(node(), std::move(paid)),
                              core::Constants::RA_GET_THEME);
}

// Giving up also goes through Settle, so the refusal is passed to the profile and onSettled still
// runs.
void PopupRewardTheme::ClickLostIt() {
    if (settled_)
        return;
    Settle(false);
}

// Common end of all three choices. Without a profile nothing is recorded, but the owner is still
// told and the popup still closes.
void PopupRewardTheme::Settle(bool claim) {
    engine::Engine& e = engine();
    settled_ = true;  // one choice: later taps and ad answers do nothing
    for (engine::NodeId b : {btnClaim, btnClaimAds, btnLostIt})
        ui::SetInteractable(e, b, false);
    if (ctx_.profile != nullptr) {
        // The result is compared with the skin type's number; any value other than the
        // background's leaves the current board's look alone.
        const int used =
            rewards::SettleSkin(*ctx_.profile, idNewTheme,
                                claim ? rewards::SkinChoice::Claim : rewards::SkinChoice::LostIt);
        // A background shows at once; a tube or lid comes with the next board.
        if (used == static_cast<int>(TypeSkin::Theme)) {
            if (GameplayManager* gm = ctx_.play.Get())
                gm->ChangeBg();
        }
    }
    // Called before Close, so the owner's handler runs while the popup is still open.
    if (onSettled)
        onSettled();
    PopupWidget()->Close();
}

void PopupRewardTheme::SetIconTheme(const std::string& sprite) {
    ui::SetPicture(engine(), iconTheme, sprite);
}

// Closes without recording a choice or calling onSettled. Marking the offer settled, even when the
// popup is not shown, makes a late ad answer do nothing.
void PopupRewardTheme::HideObject() {
    settled_ = true;
    if (shown())
        PopupWidget()->CloseIntant();
}

}  // namespace gameplay
