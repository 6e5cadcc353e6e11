/*
 * Carries a won level from the count to the next board. ShowPopup stops whatever an earlier
 * showing left, counts the win into bars_, sets both bars one step back and starts the clip, whose
 * events run the fill tweens. When a tween ends on a full bar, a delayed hand-off swaps this popup
 * for the chest, which leads on to GoNext, or for the skin reward, which leads back to ShowAgain.
 * Delayed work compares serial_ with the current board and does nothing when they differ. locked_
 * marks that a way on has been taken.
 */
#include "screens/rewards/popup_win.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/constants.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "play/session/gameplay_manager.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "screens/rewards/detail/reward_ui.h"
#include "screens/rewards/panel_victory_step.h"
#include "screens/rewards/popup_reward_chest.h"
#include "screens/rewards/popup_reward_theme.h"

namespace gameplay {

namespace ui = rewards::detail;

namespace {

constexpr float kBarDelay = 0.3f;
constexpr float kChestBarTime = 0.3f;
constexpr float kSkinBarTime = 0.4f;

engine::NodeId Confetti(engine::Engine& e, engine::NodeId parent, const char* name, float angle,
                        engine::Vec2 corner) {
    engine::NodeDef d;
    d.name = name;
    d.parent = parent;
    d.size = {0, 0};
    d.anchor = corner;  // a corner of the window (the confetti node spans it)
    engine::NodeId n = e.CreateNode(d);
    e.SetAnchoredPosition(n, {0, 0});
    engine::ParticleEmitter em;
    em.def.count = 60;
    em.def.sprite = "fx/confetti";
    em.def.angle = angle;
    em.def.spread = 35;
    em.def.speedMin = 700;  // canvas units per second
    em.def.speedMax = 1100;
    em.def.gravity = {0, -900};
    em.def.sizeStart = 22;
    em.def.sizeEnd = 14;
    em.def.lifetimeMin = 1.2f;
    em.def.lifetimeMax = 2.0f;
    em.def.colors = {engine::Color{1, 0.85f, 0.3f, 1}, engine::Color{0.4f, 0.8f, 1, 1},
                     engine::Color{1, 0.45f, 0.6f, 1}, engine::Color{0.5f, 1, 0.5f, 1}};
    e.Get(n)->particles = em;
    return n;
}

// The count is a separate argument because bars_ already holds the new count while the popup still
// shows the old one: 2/4 first, 3/4 once the fill arrives.
std::string ChestText(const rewards::ChestBar& b, int count) {
    return fmt::format("{}/{}", count, b.total);
}

std::string SkinText(int count) {
    return fmt::format("{}/{}", count, rewards::kSkinSteps);
}

}  // namespace

PopupWin* PopupWin::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                         const SceneContext& ctx) {
    engine::NodeId root, confetti;
    // A scratch object that only collects the ids. The real behaviour is added once every name was
    // found, so a broken layout leaves nothing half bound on the root.
    PopupWin n;
    engine::LayoutBinder bind(layout, "the win popup");
    bind.Node("PopupWin", root)
        .Node("winConfetti", confetti)
        .Node("Panel", n.animator)
        .Node("textWinTitle", n.title)
        .Node("fillRewardProgress", n.fillRewardProgress)
        .Node("textRewardProgress", n.textRewardProgress)
        .Node("themeProcess", n.themeProcess)
        .Node("fillThemeProgress", n.fillThemeProgress)
        .Node("textThemeProgress", n.textThemeProgress)
        .Node("iconTheme", n.iconTheme)
        .Node("btnAdsWinReward", n.btnAds)
        .Node("txtBtnAds", n.txtBtnAds)
        .Node("btnNext", n.btnNext);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* w = e.AddBehaviour<PopupWin>(root);
    w->animator = n.animator;
    w->title = n.title;
    w->fillRewardProgress = n.fillRewardProgress;
    w->textRewardProgress = n.textRewardProgress;
    w->themeProcess = n.themeProcess;
    w->fillThemeProgress = n.fillThemeProgress;
    w->textThemeProgress = n.textThemeProgress;
    w->iconTheme = n.iconTheme;
    w->btnAds = n.btnAds;
    w->txtBtnAds = n.txtBtnAds;
    w->btnNext = n.btnNext;
    w->ctx_ = ctx;
    // From the window's bottom corners, towards its middle.
    w->confettiLeft = Confetti(e, confetti, "confettiLeft", 65, {0, 0});
    w->confettiRight = Confetti(e, confetti, "confettiRight", 115, {1, 0});
    ui::OnClick(e, n.btnNext, root, [w] { w->ButtonNextLevel(); });
    ui::OnClick(e, n.btnAds, root, [w] { w->OnClickWatchAdsWinReward(); });
    return w;
}

// A play manager that is gone counts as another board, so callbacks that fire late stop here too.
bool PopupWin::SameBoard() const {
    const GameplayManager* gm = ctx_.play.Get();
    return gm != nullptr && gm->boardSerial() == serial_;
}

void PopupWin::Show(int levelNumber) {
    level_ = levelNumber;
    ShowPopup();
}

void PopupWin::ShowPopup() {
    engine::Engine& e = engine();
    Hide();  // nothing of an earlier showing is left pending
    if (const GameplayManager* gm = ctx_.play.Get())
        serial_ = gm->boardSerial();
    locked_ = false;
    animating_ = true;
    // Both bars are decided now, once: the clip's steps only show them.
    bars_ = ctx_.profile != nullptr ? rewards::CountWin(*ctx_.profile) : rewards::WinBars{};
    // Fixed once per showing, so the label and the later payout agree: 30, 40 or 50 gems, or 40
    // when no random source was set.
    levelPassedReward = 10 * (randomInt ? randomInt(3, 5) : 4);
    ui::SetText(e, txtBtnAds, fmt::format("+{}", levelPassedReward));
    ui::SetText(e, title, fmt::format("Level {} complete!", level_));
    // The bars start where the last win left them.
    const int chestFrom = std::max(0, bars_.chest.count - 1);
    // After a win that makes it 3 of 4, the bar starts at 2/4, a fill of 0.5, and the clip step
    // runs it to 0.75. The total is at least 1, so the division holds.
    ui::SetFill(e, fillRewardProgress,
                static_cast<float>(chestFrom) / static_cast<float>(bars_.chest.total));
    ui::SetText(e, textRewardProgress, ChestText(bars_.chest, chestFrom));
    const int skinFrom = std::max(0, bars_.skin.count - 1);
    ui::SetFill(e, fillThemeProgress, static_cast<float>(skinFrom) / rewards::kSkinSteps);
    ui::SetText(e, textThemeProgress, SkinText(skinFrom));
    e.SetActive(themeProcess, bars_.skin.offered);
    if (bars_.skin.offered)
        ui::SetPicture(e, iconTheme, "skin:" + std::to_string(bars_.skin.offer));

    e.SetActive(node(), true);
    e.SetAsLastSibling(node());
    // Off until EndAnim decides, so a tap during the intro cannot skip a hand-off.
    SetButtons(false);
    e.PlayParticles(confettiLeft);
    e.PlayParticles(confettiRight);
    audioWin.Play(e.audio());
    if (victory != nullptr)
        victory->ShowWin();
    // Event names choose the step and an unknown name is ignored. Renaming one in the clip
    // silently drops its step; without EndAnim the buttons would stay off.
    const bool played = e.PlayClip(animator, "PopupWin",
                                   {e.Bind(node(),
                                           [this](std::string_view ev) {
                                               if (ev == "SetLevelChestProgress")
                                                   SetLevelChestProgress();
                                               else if (ev == "SetThemeReward")
                                                   SetThemeReward();
                                               else if (ev == "RunSlider")
                                                   RunSlider();
                                               else if (ev == "EndAnim")
                                                   EndAnim();
                                           }),
                                    {}});
    if (!played) {
        // No clip: the steps at once rather than a popup that never opens.
        SetLevelChestProgress();
        SetThemeReward();
        // The fills still run as delayed tweens here. EndAnim decides from bars_, not from the
        // tweens, so it need not wait for them.
        EndAnim();
    }
}

void PopupWin::ShowAgain() {
    engine::Engine& e = engine();
    if (!SameBoard())
        return;
    // Read again because settling the skin moves the bar on: nextLevelSkin is then level + 5, so
    // the count comes back as 0 of 5.
    if (ctx_.profile != nullptr)
        bars_ = rewards::ReadBars(*ctx_.profile);
    ShowChestBar(false);
    ShowSkinBar(false);
    // The clip is not played again, so scale and alpha are set to full by hand, whatever pose it
    // stopped in.
    e.StopClip(animator);
    e.SetLocalScale(animator, {1, 1});
    if (engine::Node* p = e.Get(animator))
        p->alpha = 1;
    e.SetActive(node(), true);
    animating_ = false;
    locked_ = false;
    SetButtons(true);
}

void PopupWin::ShowChestBar(bool animate) {
    engine::Engine& e = engine();
    const rewards::ChestBar b = bars_.chest;
    if (!animate) {
        ui::SetFill(e, fillRewardProgress, std::min(1.0f, b.fill));
        ui::SetText(e, textRewardProgress, ChestText(b, b.count));
        return;
    }
    e.tweens()
        .Fill(fillRewardProgress, std::min(1.0f, b.fill), kChestBarTime)
        .SetDelay(kBarDelay)
        .OnComplete(e.Bind(node(), [this] {
            ui::SetText(engine(), textRewardProgress, ChestText(bars_.chest, bars_.chest.count));
            if (bars_.openChest())
                HandOffChest();
        }));
}

void PopupWin::ShowSkinBar(bool animate) {
    engine::Engine& e = engine();
    e.SetActive(themeProcess, bars_.skin.offered);
    // Without an offer the row is hidden, and since full then stays false no skin hand-off
    // follows.
    if (!bars_.skin.offered)
        return;
    ui::SetPicture(e, iconTheme, "skin:" + std::to_string(bars_.skin.offer));
    if (!animate) {
        ui::SetFill(e, fillThemeProgress, bars_.skin.fill);
        ui::SetText(e, textThemeProgress, SkinText(bars_.skin.count));
        return;
    }
    e.tweens()
        .Fill(fillThemeProgress, bars_.skin.fill, kSkinBarTime)
        .SetDelay(kBarDelay)
        .OnComplete(e.Bind(node(), [this] {
            ui::SetText(engine(), textThemeProgress, SkinText(bars_.skin.count));
            if (bars_.openSkin())
                HandOffSkin();
        }));
}

void PopupWin::SetLevelChestProgress() {
    ShowChestBar(true);
}

void PopupWin::SetThemeReward() {
    ShowSkinBar(true);
}

void PopupWin::EndAnim() {
    animating_ = false;
    // A bar that hands over keeps the buttons locked: Next cannot race the hand-off.
    if (!locked_ && !bars_.openChest() && !bars_.openSkin())
        SetButtons(true);
}

void PopupWin::HandOffChest() {
    // The checks run when the delay ends, not when it starts: within that second the board may
    // change or the popup may be hidden.
    engine().tasks().After(node(), kHandOffDelay, [this] {
        if (!SameBoard() || chest == nullptr || !popupShown())
            return;
        engine().SetActive(node(), false);
        if (victory != nullptr)
            victory->HideObject();
        chest->onClaimed = engine().Bind(node(), [this] {
            if (SameBoard())
                GoNext();  // a closed chest goes on to the next level
        });
        chest->ShowPopup();
    });
}

void PopupWin::HandOffSkin() {
    engine().tasks().After(node(), kHandOffDelay, [this] {
        if (!SameBoard() || theme == nullptr || !popupShown())
            return;
        engine().SetActive(node(), false);
        theme->onSettled = engine().Bind(node(), [this] { ShowAgain(); });
        theme->ShowNewTheme(bars_.skin.offer, bars_.skin.adsGated);
    });
}

// Sets only whether the buttons take taps. locked_ is separate: during the intro the buttons are
// off while locked_ is still false.
void PopupWin::SetButtons(bool on) {
    ui::SetInteractable(engine(), btnNext, on);
    ui::SetInteractable(engine(), btnAds, on);
}

void PopupWin::Lock() {
    locked_ = true;
    SetButtons(false);
}

void PopupWin::ButtonNextLevel() {
    if (locked_ || !popupShown())
        return;
    // Locked before moving on, so a second tap or a late ad payment finds the choice already made.
    Lock();
    GoNext();
}

// Shared exit of Next, the paid ad and the claimed chest. It makes no check of the lock or the
// board; that is left to the callers.
void PopupWin::GoNext() {
    namespace ms = meta::settings;
    if (ctx_.profile != nullptr && ms::Get(ms::kRated) == 0 && ctx_.profile->CheckLevelRate()) {
        ctx_.profile->AddLevelRate(7);
        ctx_.profile->SaveData();
    }
    if (GameplayManager* gm = ctx_.play.Get())
        gm->Next();
}

void PopupWin::OnClickWatchAdsWinReward() {
    if (locked_ || !popupShown() || ctx_.hooks == nullptr)
        return;
    // Nothing is locked on the tap, so both buttons stay usable if the ad never pays. The serial
    // is kept by value: a payment arriving after another board's win was shown no longer matches
    // serial_.
    const uint32_t serial = serial_;
    auto paid = [this, serial] {
        // Paid once, for this board, while no other way on was taken.
        if (locked_ || serial != serial_ || !SameBoard() || !popupShown())
            return;
        Lock();
        if (ctx_.profile != nullptr)
            rewards::CreditGems(*ctx_.profile, levelPassedReward);
        ctx_.hooks->LogDirectEvent("show_reward_ad_win_reward");
        ctx_.hooks->RefreshHudCounters();
        engine().tasks().After(node(), kAdNextDelay, [this] {
            if (SameBoard())
                GoNext();
        });
    };
    ctx_.hooks->ShowRewardAds(nullptr, engine().Bind(node(), std::move(paid)),
                              core::Constants::RA_END_GAME);
}

void PopupWin::Hide() {
    engine::Engine& e = engine();
    // Pending hand-offs and the wait after a paid ad are tasks owned by this node, so this one
    // call drops them all.
    e.tasks().CancelOwned(node());
    e.tweens().Kill(fillRewardProgress);
    e.tweens().Kill(fillThemeProgress);
    e.StopClip(animator);
    if (victory != nullptr)
        victory->HideObject();
    if (chest != nullptr)
        chest->HideObject();
    if (theme != nullptr)
        theme->HideObject();
    e.SetActive(node(), false);
    animating_ = false;
}

void PopupWin::Update(float) {
    // The board changed under the popup (a level started elsewhere): nothing
    // of this win may act on the new board.
    if (serial_ != 0 && shown() && !SameBoard())
        Hide();
}

bool PopupWin::popupShown() const {
    return engine().ActiveSelf(node());
}

// This popup's own node is off while the chest or skin reward is up, so they are asked too; a test
// of this node alone would report the win as over.
bool PopupWin::shown() const {
    return popupShown() || (chest != nullptr && chest->shown()) ||
           (theme != nullptr && theme->shown());
}

// Looks at the button itself, not at locked_, so it is false during the intro as well.
bool PopupWin::nextReady() const {
    auto* b = engine().GetBehaviour<engine::Button>(btnNext);
    return popupShown() && engine().ActiveInHierarchy(btnNext) && b != nullptr &&
           b->IsInteractable();
}

engine::NodeId PopupWin::overlayLayer() const {
    return engine().Parent(node());
}

}  // namespace gameplay
