/*
 * Runs the reward chest from opening to payout. ShowPopup resets the state and starts the chest
 * clip, whose events call EndOpenChest and ShowReward; ShowReward draws the reward and animates it
 * in. ClaimReward then pays the gems, closes the popup and reports through onClaimed, while
 * ClaimAll pays the item after an ad. The flags rewardShown_ and claimed_ limit when payment is
 * possible, and serial_ ties delayed work to the board the chest was opened on.
 */
#include "screens/rewards/popup_reward_chest.h"

#include <fmt/format.h>

#include "core/constants.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/user_data_manager.h"
#include "screens/rewards/detail/reward_ui.h"

namespace gameplay {

namespace ui = rewards::detail;

namespace {

// Builds a spark emitter that throws in all directions, with sparks shrinking from 26 to 4 over a
// life of 0.6 to 1.2 seconds. Only count, speed and gravity differ between the two chest bursts.
engine::ParticleEmitter Burst(int count, float speedMin, float speedMax, float gravity) {
    engine::ParticleEmitter em;
    em.def.count = count;
    em.def.sprite = "fx/spark";
    em.def.spread = 360;
    em.def.speedMin = speedMin;
    em.def.speedMax = speedMax;
    em.def.gravity = {0, gravity};
    em.def.sizeStart = 26;
    em.def.sizeEnd = 4;
    em.def.lifetimeMin = 0.6f;
    em.def.lifetimeMax = 1.2f;
    em.def.colors = {engine::Color{1, 0.86f, 0.3f, 1}, engine::Color{1, 1, 0.75f, 1},
                     engine::Color{0.45f, 0.85f, 1, 1}};
    return em;
}

// Gives the current board's serial, or 0 without a play manager. Callers keep a copy and compare
// it later to notice that the board has changed.
uint32_t SerialOf(const SceneContext& ctx) {
    const GameplayManager* gm = ctx.play.Get();
    return gm != nullptr ? gm->boardSerial() : 0;
}

}  // namespace

PopupRewardChest* PopupRewardChest::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                         const SceneContext& ctx) {
    engine::NodeId root;
    // A temporary that only collects node ids. The real behaviour is added after the layout and
    // popup checks pass, so a failed bind attaches no chest to the root.
    PopupRewardChest n;
    engine::LayoutBinder bind(layout, "the reward chest");
    bind.Node("PopupRewardChest", root)
        .Node("panelChest", n.panel)
        .Node("imgChest", n.imgChest)
        .Node("objReward", n.objReward)
        .Node("btnClaim", n.btnClaim)
        .Node("btnClaimAll", n.btnClaimAll)
        .Node("particleChest", n.particleSystem)
        .Node("particleChest2", n.particleSystem2)
        .Node("objGem", n.objGem)
        .Node("objUndo", n.objUndo)
        .Node("objAddStick", n.objAddStick)
        .Node("iconAdsUndo", n.iconAdsUndo)
        .Node("iconAdsAddStick", n.iconAdsAddStick)
        .Node("textGem", n.textGem)
        .Node("textUndo", n.textUndo)
        .Node("textAddStick", n.textAddStick);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, root, "layouts/rewards.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* c = e.AddBehaviour<PopupRewardChest>(root);
    c->panel = n.panel;
    c->imgChest = n.imgChest;
    c->objReward = n.objReward;
    c->btnClaim = n.btnClaim;
    c->btnClaimAll = n.btnClaimAll;
    c->particleSystem = n.particleSystem;
    c->particleSystem2 = n.particleSystem2;
    c->objGem = n.objGem;
    c->objUndo = n.objUndo;
    c->objAddStick = n.objAddStick;
    c->iconAdsUndo = n.iconAdsUndo;
    c->iconAdsAddStick = n.iconAdsAddStick;
    c->textGem = n.textGem;
    c->textUndo = n.textUndo;
    c->textAddStick = n.textAddStick;
    c->ctx_ = ctx;
    // Both emitter nodes are dereferenced without a null check, which relies on the binder having
    // resolved them above.
    e.Get(n.particleSystem)->particles = Burst(70, 350, 900, -700);
    e.Get(n.particleSystem2)->particles = Burst(40, 150, 450, -200);
    ui::OnClick(e, n.btnClaim, root, [c] { c->ClaimReward(); });
    ui::OnClick(e, n.btnClaimAll, root, [c] { c->ClaimAll(); });
    return c;
}

engine::Popup* PopupRewardChest::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

bool PopupRewardChest::shown() const {
    return engine().ActiveSelf(node());
}

// Puts back everything an earlier chest changed before opening: flags, amounts, the hidden reward
// group, the collapsed claim button and the buttons ClaimReward disabled.
void PopupRewardChest::ShowPopup() {
    engine::Engine& e = engine();
    // Taken at opening, so later callbacks can tell whether they still belong to this board.
    serial_ = SerialOf(ctx_);
    rewardShown_ = false;
    claimed_ = false;
    reward_ = {};
    rewardDiamond = rewardRollback = rewardAddStick = 0;
    e.SetActive(objReward, false);
    e.SetLocalScale(btnClaim, {0, 0});
    ui::SetInteractable(e, btnClaim, true);
    ui::SetInteractable(e, btnClaimAll, true);
    e.SetAsLastSibling(node());
    PopupWidget()->Open();
    e.PlayClip(imgChest, "RewardChestOpen",
               {e.Bind(node(),
                       [this](std::string_view ev) {
                           // The strings must match the clip's event names exactly; any other
                           // event is ignored.
                           if (ev == "OpenChest")
                               OpenChest();
                           else if (ev == "EndOpenChest")
                               EndOpenChest();
                           else if (ev == "ShowReward")
                               ShowReward();
                       }),
                {}});
}

void PopupRewardChest::EndOpenChest() {
    engine().PlayParticles(particleSystem2);
}

void PopupRewardChest::ShowReward() {
    engine::Engine& e = engine();
    // A repeated event must not draw a second reward. Without a profile nothing is drawn and
    // rewardShown_ stays false, so both claim paths refuse too.
    if (rewardShown_ || ctx_.profile == nullptr)
        return;
    rewardShown_ = true;
    e.SetActive(objReward, true);
    e.PlayParticles(particleSystem);
    // Without a random source every draw returns its lower bound, which makes the reward
    // predictable.
    const auto draw = randomInt ? randomInt : [](int lo, int) { return lo; };
    reward_ = rewards::OpenChest(*ctx_.profile, draw);
    rewardDiamond = reward_.gems;
    rewardRollback = reward_.rollBack;
    rewardAddStick = reward_.addStick;

    // Picks the one icon that will fly to the right; an extra tube takes precedence over an undo.
    const engine::NodeId item = rewardAddStick > 0 ? objAddStick : objUndo;
    e.SetActive(objUndo, rewardRollback > 0);
    e.SetActive(objAddStick, rewardAddStick > 0);
    // All icons start in the centre at zero size, since an earlier chest may have left them
    // elsewhere at full size.
    for (engine::NodeId icon : {objGem, objUndo, objAddStick}) {
        e.SetAnchoredPosition(icon, {0, kIconY});
        e.SetLocalScale(icon, {0, 0});
    }
    // ClaimAll shrinks these ad marks to zero, so they need restoring for each new chest.
    e.SetLocalScale(iconAdsUndo, {1, 1});
    e.SetLocalScale(iconAdsAddStick, {1, 1});
    e.SetLocalScale(btnClaim, {0, 1});
    // The gems start at 0.5 s and settle at x = -150 by 1.0 s; the item starts at 0.7 s and
    // settles at x = 150 by 1.2 s. The claim button grows only from 1.5 s, after both have landed.
    e.tweens().MoveAnchored(item, {kIconX, kIconY}, 0.5f).SetDelay(0.7f);
    e.tweens().Scale(item, 1.0f, 0.5f).SetDelay(0.7f);
    e.tweens().MoveAnchored(objGem, {-kIconX, kIconY}, 0.5f).SetDelay(0.5f);
    e.tweens().Scale(objGem, 1.0f, 0.5f).SetDelay(0.5f);
    ui::SetText(e, textGem, fmt::format("{}", rewardDiamond));
    ui::SetText(e, textAddStick, fmt::format("x{}", rewardAddStick));
    ui::SetText(e, textUndo, fmt::format("x{}", rewardRollback));
    e.tweens().Scale(btnClaim, 1.0f, 0.5f).SetDelay(kClaimDelay).SetEase(engine::Ease::InBounce);
}

// Pays the gems at once, then waits a second with the icons centred before closing. The board
// serial is compared after that wait and again once the popup has closed, because the board can
// change during either; onClaimed runs only if it still matches.
void PopupRewardChest::ClaimReward() {
    engine::Engine& e = engine();
    if (!rewardShown() || !shown())
        return;
    claimed_ = true;  // one claim: later taps and ad answers give nothing more
    ui::SetInteractable(e, btnClaim, false);
    ui::SetInteractable(e, btnClaimAll, false);
    if (ctx_.profile != nullptr)
        rewards::CreditGems(*ctx_.profile, rewardDiamond);
    if (ctx_.hooks != nullptr)
        ctx_.hooks->RefreshHudCounters();
    // A move still running would overwrite the centred positions set below.
    e.tweens().Kill(objGem);
    e.tweens().Kill(objUndo);
    e.tweens().Kill(objAddStick);
    e.SetAnchoredPosition(objGem, {0, kIconY});
    e.SetAnchoredPosition(objUndo, {0, kIconY});
    e.SetAnchoredPosition(objAddStick, {0, kIconY});
    // The task is owned by this node, so HideObject can cancel it before it closes the popup.
    e.tasks().After(node(), 1.0f, [this] {
        if (SerialOf(ctx_) != serial_) {
            HideObject();  // the board moved on meanwhile: nothing follows
            return;
        }
        engine::Popup* p = PopupWidget();
        p->onClosed = [this] {
            PopupWidget()->onClosed = nullptr;
            if (onClaimed && SerialOf(ctx_) == serial_)
                onClaimed();
        };
        p->Close();
    });
}

// Leaves claimed_ false after paying, so Claim still works and the ad can be watched again; each
// paid ad credits from the same reward_, without a new draw.
void PopupRewardChest::ClaimAll() {
    if (!rewardShown() || ctx_.hooks == nullptr)
        return;
    // The callback keeps its own copy because ShowPopup overwrites serial_. If an ad started on
    // board 7 answers after a chest opened on board 8, then 7 != 8 and nothing is paid.
    const uint32_t serial = serial_;
    auto paid = [this, serial] {
        // An answer after the claim, or for a chest since closed, pays nothing.
        if (!rewardShown() || serial != serial_ || ctx_.profile == nullptr)
            return;
        engine::Engine& e = engine();
        rewards::CreditChestItems(*ctx_.profile, reward_);
        if (rewardAddStick > 0) {
            // Shrinks the ad mark away to show that the item has been received.
            e.tweens().Scale(iconAdsAddStick, 0.0f, 0.5f);
            ctx_.hooks->LogBoosterIn(true);
        }
        if (rewardRollback > 0) {
            e.tweens().Scale(iconAdsUndo, 0.0f, 0.5f);
            ctx_.hooks->LogBoosterIn(false);
        }
        ctx_.hooks->RefreshHudCounters();
    };
    ctx_.hooks->ShowRewardAds(nullptr, engine().Bind(node(), std::move(paid)),
                              core::Constants::RA_GET_ALL_CHEST);
}

// Ends the chest at once from any stage, without paying and without going on to onClaimed.
void PopupRewardChest::HideObject() {
    engine::Engine& e = engine();
    e.tasks().CancelOwned(node());
    e.tweens().Kill(node());
    e.StopClip(imgChest);
    // Makes rewardShown() false, so an ad answer arriving after the hide is refused.
    claimed_ = true;
    if (shown()) {
        // Cleared before the popup closes, so a forced hide cannot run a handler left by a claim.
        PopupWidget()->onClosed = nullptr;
        PopupWidget()->CloseIntant();
    }
}

}  // namespace gameplay
