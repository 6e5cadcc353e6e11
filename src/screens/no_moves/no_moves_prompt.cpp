#include "screens/no_moves/no_moves_prompt.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"

namespace gameplay {

namespace {

constexpr const char* kInfoToWinnable =
    "Undo back to the last board that can still be won, or start again.";
constexpr const char* kInfoOneStep = "Undo the last pour, or start again.";
constexpr const char* kInfoNoHistory = "Start the level again.";

void OnClick(engine::Engine& e, engine::NodeId button, void (NoMovesPrompt::*action)(),
             NoMovesPrompt* prompt) {
    if (auto* b = e.GetBehaviour<engine::Button>(button))
        b->BindClick(prompt->node(), [prompt, action] { (prompt->*action)(); });
}

engine::Vec2 ScreenSize(const engine::Engine& e) {
    return {static_cast<float>(e.camera().ScreenWidth()),
            static_cast<float>(e.camera().ScreenHeight())};
}

void SetInteractable(engine::Engine& e, engine::NodeId button, bool on) {
    if (auto* b = e.GetBehaviour<engine::Button>(button))
        b->interactable = on;
}

}  // namespace

NoMovesPrompt* NoMovesPrompt::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                   const DeadEndWatchDef& def,
                                   engine::Ref<GameplayManager> controller) {
    // Every node is looked up before anything is made, so one error names all missing ones.
    engine::NodeId root;
    NodeIds n;
    engine::LayoutBinder bind(layout, "the no-moves prompt");
    bind.Node("NoMoves", root)
        .Node("NoMovesPopup", n.popupRoot)
        .Node("txtNoMoves", n.txtNoMoves)
        .Node("txtNoMovesInfo", n.txtNoMovesInfo)
        .Node("btnUndoNoMoves", n.btnUndoNoMoves)
        .Node("btnRestartNoMoves", n.btnRestartNoMoves)
        .Node("btnCloseNoMoves", n.btnCloseNoMoves)
        .Node("NoteLost", n.noteLost)
        .Node("txtNoteLost", n.txtNoteLost)
        .Node("btnUndoNoteLost", n.btnUndoNoteLost)
        .Node("btnRestartNoteLost", n.btnRestartNoteLost)
        .Node("btnCloseNoteLost", n.btnCloseNoteLost);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    if (e.GetBehaviour<engine::Popup>(n.popupRoot) == nullptr) {
        e.layouts().ReportError(
            "layouts/no_moves.json: node \"NoMovesPopup\" needs a popup widget (the no-moves "
            "prompt opens it)");
        return nullptr;
    }
    auto* p = e.AddBehaviour<NoMovesPrompt>(root);
    static_cast<NodeIds&>(*p) = n;
    p->controller_ = controller;
    DeadEndWatchDef watch = def;
    watch.owner = e.OwnerOf(root);  // the worker's answers die with the prompt
    p->watch_ = std::make_unique<DeadEndWatch>(watch);
    UsePlayBlocker(*p->PopupWidget(), controller);
    OnClick(e, p->btnUndoNoMoves, &NoMovesPrompt::UndoToWinnable, p);
    OnClick(e, p->btnUndoNoteLost, &NoMovesPrompt::UndoToWinnable, p);
    OnClick(e, p->btnRestartNoMoves, &NoMovesPrompt::Restart, p);
    OnClick(e, p->btnRestartNoteLost, &NoMovesPrompt::Restart, p);
    OnClick(e, p->btnCloseNoMoves, &NoMovesPrompt::ClosePopup, p);
    OnClick(e, p->btnCloseNoteLost, &NoMovesPrompt::CloseNote, p);
    return p;
}

engine::Popup* NoMovesPrompt::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(popupRoot);
}

void NoMovesPrompt::OnDestroy() {
    watch_.reset();  // the worker stops with the scene
}

bool NoMovesPrompt::popupShown() const {
    return engine().ActiveSelf(popupRoot);
}

bool NoMovesPrompt::noteShown() const {
    return engine().ActiveSelf(noteLost);
}

bool NoMovesPrompt::SameAsSeen(const GameplayManager& gm) const {
    if (static_cast<int>(gm.structUndo.listUndo.size()) != seenPours_ ||
        gm.bottleControls.size() != seen_.size())
        return false;
    for (size_t i = 0; i < seen_.size(); ++i) {
        const BottleControl* b = gm.bottleControls[i];
        if (b->isFinish != seen_[i].isFinish || b->idWater != seen_[i].idWater)
            return false;
    }
    return true;
}

void NoMovesPrompt::Update(float dt) {
    GameplayManager* gm = controller_.Get();
    if (watch_ == nullptr || gm == nullptr || !gm->hasBoard)
        return;
    // The back key closes what this screen shows, as its close buttons do.
    if (engine().GetKeyDown(engine::key::kEscape)) {
        if (popupUp_)
            ClosePopup();
        else if (engine().ActiveSelf(noteLost))
            CloseNote();
    }
    if (gm->boardSerial() != boardSerial_) {
        // Another board (a level start or a rebuild): nothing shown is about it.
        boardSerial_ = gm->boardSerial();
        HideAll();
        noteArmed_ = true;
    }
    if (gm->isWinning || gm->IsWinScreenShown()) {
        HideAll();
        return;
    }
    if (gm->IsBoardBusy()) {
        quiet_ = 0;
        watch_->Step();
        return;
    }
    if (!SameAsSeen(*gm)) {
        // Only when the board changed: an idle frame copies nothing.
        seen_.resize(gm->bottleControls.size());
        for (size_t i = 0; i < seen_.size(); ++i)
            seen_[i] = {gm->bottleControls[i]->idWater, gm->bottleControls[i]->isFinish};
        seenPours_ = static_cast<int>(gm->structUndo.listUndo.size());
        watch_->Observe(seen_, seenPours_, gm->count);
        quiet_ = 0;
    }
    watch_->Step();
    quiet_ += dt;
    Present(*gm);
}

void NoMovesPrompt::Present(GameplayManager& gm) {
    engine::Engine& e = engine();
    const BoardVerdict v = watch_->verdict();
    if (v == BoardVerdict::Winnable)
        noteArmed_ = true;  // the next loss on this line is news again
    if (v == BoardVerdict::NoMoves) {
        e.SetActive(noteLost, false);
        if (!popupShown() && watch_->verdictSerial() != popupFor_ && quiet_ >= kPopupDelay &&
            !gm.IsBlocking())
            OpenPopup(gm);
        return;
    }
    if (popupUp_) {
        // The board changed under the popup (a reward landing): it is no dead end now.
        popupUp_ = false;
        PopupWidget()->CloseIntant();
    }
    if (v == BoardVerdict::Lost && noteArmed_ && !popupShown()) {
        noteArmed_ = false;
        SetInteractable(e, btnUndoNoteLost, !gm.structUndo.listUndo.empty());
        e.SetActive(noteLost, true);
        PlaceNote(gm);
    } else if (noteShown() && ScreenSize(e) != noteScreen_) {
        PlaceNote(gm);  // the window changed shape under it
    } else if (v != BoardVerdict::Lost && v != BoardVerdict::Judging) {
        // Still shown while the next board of a lost line is judged, so it does not flicker.
        e.SetActive(noteLost, false);
    }
}

void NoMovesPrompt::PlaceNote(const GameplayManager& gm) {
    // Midway between the lowest tube at rest and the top of the HUD's bottom
    // row, so on every window shape it covers as little of either as it can
    // (its panel takes no taps, so a tube under its edge still does).
    engine::Engine& e = engine();
    noteScreen_ = ScreenSize(e);
    float lowestTube = std::numeric_limits<float>::max();
    for (const BottleControl* b : gm.bottleControls) {
        const engine::Node* glass = e.Get(b->imgBottle);
        if (b == gm.currentPickup || glass == nullptr)
            continue;
        for (float sx : {-0.5f, 0.5f}) {
            for (float sy : {-0.5f, 0.5f}) {
                const engine::Vec2 corner{glass->size.x * sx, glass->size.y * sy};
                lowestTube = std::min(lowestTube, e.LocalToWorld(b->imgBottle, corner).y);
            }
        }
    }
    float hudTop = -std::numeric_limits<float>::max();
    for (const char* name : {"btnHint", "skipLevelButton"}) {
        const engine::NodeId n = e.FindNode(name);
        if (const engine::Node* node = e.Get(n); node && e.ActiveInHierarchy(n))
            hudTop = std::max(hudTop, e.LocalToWorld(n, {0, node->size.y * 0.5f}).y);
    }
    const engine::NodeId parent = e.Parent(noteLost);
    const engine::Node* p = e.Get(parent);
    if (lowestTube == std::numeric_limits<float>::max() || hudTop < -1e30f || p == nullptr)
        return;  // nothing to go by: the layout's place
    const float bottom = e.LocalToWorld(parent, {0, -p->size.y * 0.5f}).y;
    const float x = e.AnchoredPosition(noteLost).x;
    e.SetAnchoredPosition(noteLost, {x, (lowestTube + hudTop) * 0.5f - bottom});
}

void NoMovesPrompt::OpenPopup(GameplayManager& gm) {
    engine::Engine& e = engine();
    popupFor_ = watch_->verdictSerial();
    popupUp_ = true;
    const int pours = static_cast<int>(gm.structUndo.listUndo.size());
    const std::optional<int> target = watch_->lastWinnable();
    const char* info = pours == 0                              ? kInfoNoHistory
                       : target.has_value() && *target < pours ? kInfoToWinnable
                                                               : kInfoOneStep;
    if (engine::Node* n = e.Get(txtNoMoves); n && n->text)
        n->text->text = "No more moves";
    if (engine::Node* n = e.Get(txtNoMovesInfo); n && n->text)
        n->text->text = info;
    SetInteractable(e, btnUndoNoMoves, pours > 0);
    e.SetAsLastSibling(popupRoot);
    PopupWidget()->Open();
}

void NoMovesPrompt::HideAll() {
    if (popupShown())
        PopupWidget()->CloseIntant();
    popupUp_ = false;
    engine().SetActive(noteLost, false);
}

void NoMovesPrompt::UndoToWinnable() {
    GameplayManager* gm = controller_.Get();
    if (gm == nullptr || gm->isWinning || gm->structUndo.listUndo.empty())
        return;
    const int pours = static_cast<int>(gm->structUndo.listUndo.size());
    const std::optional<int> target = watch_->lastWinnable();
    int steps = target.has_value() && *target < pours ? pours - *target : 1;
    // The play controller's own take-back, step by step, so the history, the
    // stored level and the level's booster flag stay as a player's undos leave them.
    while (steps-- > 0 && gm->UndoStep()) {
    }
    gm->RefreshHudCounters();
    ClosePopup();
    CloseNote();
}

void NoMovesPrompt::Restart() {
    ClosePopup();
    CloseNote();
    if (GameplayManager* gm = controller_.Get())
        gm->Replay();
}

void NoMovesPrompt::ClosePopup() {
    if (!popupUp_)
        return;
    popupUp_ = false;
    PopupWidget()->Close();
}

void NoMovesPrompt::CloseNote() {
    engine().SetActive(noteLost, false);
}

}  // namespace gameplay
