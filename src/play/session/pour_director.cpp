#include "play/session/pour_director.h"

#include <algorithm>

#include "base/log.h"
#include "base/saturate.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/board/bottle_control.h"
#include "play/board/game_vfx_controller.h"
#include "play/model/pour_steps.h"
#include "play/model/selection.h"
#include "play/model/undo_history.h"
#include "play/session/gameplay_manager.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"

namespace gameplay {

namespace ms = meta::settings;

// ---------------------------------------------------------------- taps and pours

bool PourDirector::TapTube(int index) {
    if (index < 0 || index >= static_cast<int>(gm_.bottleControls.size()) || gm_.IsBlocking())
        return false;
    gm_.bottleControls[static_cast<size_t>(index)]->ClickEvent();
    return true;
}

void PourDirector::CallClickFirstBootle() {
    if (gm_.isCheckFirstClick)
        return;
    gm_.isCheckFirstClick = true;
    if (gm_.typeGameplay != TypeGameplay::normal)
        return;
    gm_.mapChil.countPlay = base::AddSaturated(gm_.mapChil.countPlay, 1);
    // Kept in the list now, written with its next save.
    if (gm_.recordsProgress && gm_.levels() != nullptr) {
        if (MapChil* r = gm_.levels()->GetMapChil(gm_.levelNumber - 1))
            r->countPlay = gm_.mapChil.countPlay;
    }
}

int PourDirector::CheckPickUp(BottleControl* t) {
    TubeFlags f{t->CheckNullWater(), t->isFinish, t->isWorking, t->isFilling()};
    const PickUp r = gameplay::CheckPickUp(gm_.currentPickup != nullptr, gm_.currentPickup == t, f);
    bool lowered = false;
    switch (r) {
        case PickUp::Lift:
            gm_.currentPickup = t;
            break;
        case PickUp::LiftedLowered:
            gm_.currentPickup = nullptr;
            break;
        case PickUp::Finished:
            if (gm_.currentPickup != nullptr) {
                CallPickDownCurrentBottle();
                lowered = true;
            }
            break;
        default:
            break;
    }
    gm_.tutorialDirector().OnPickUp(r, lowered);
    return static_cast<int>(r);
}

void PourDirector::CallPickDownCurrentBottle() {
    if (gm_.currentPickup != nullptr)
        gm_.currentPickup->GodownPickUp();
    gm_.currentPickup = nullptr;
}

void PourDirector::TryPour(BottleControl* target) {
    BottleControl* s = gm_.currentPickup;
    if (s == nullptr || s == target)
        return;
    const PourPlan plan = PlanPour(s->idWater, target->idWater, gm_.isHinting);
    if (plan.amount <= 0) {
        s->ShakeRefused();
        CallPickDownCurrentBottle();
        return;
    }
    MoveToPositionFill(target, plan.amount, plan.colour);
    gm_.boosters().OnPourMade();
}

void PourDirector::MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id) {
    BottleControl* s = gm_.currentPickup;
    if (s == nullptr)
        return;
    AddUndo(s, otherBottle);
    s->MoveToPositionFill(otherBottle, amount, id);
    gm_.currentPickup = nullptr;
    gm_.tutorialDirector().OnPourMade();
}

bool PourDirector::CheckEndBool() {
    for (BottleControl* b : gm_.bottleControls) {
        if (!b->CheckNullWater() && !b->isFinish) {
            gm_.isWinning = false;
            return false;
        }
    }
    gm_.ChangeToCantBack();
    gm_.hooks->LevelStatus(
        {"_end", "_win", std::to_string(gm_.indexLevel), std::to_string(gm_.mapChil.countPlay)});
    gm_.hooks->LogEventMLWinLevel(ms::Get(ms::kCurrentLevel));
    gm_.CallEndCheckLEvel();
    ms::Set(ms::kUseBonusBottle, 0);
    ClearResumeRecord();
    gm_.structUndo = {};
    gm_.isWinning = true;
    return true;
}

void PourDirector::CheckEndGame() {
    if (gm_.IsWinScreenShown() || gm_.hooks->IsWinPopupShown() || endGameRequested_)
        return;
    for (BottleControl* b : gm_.bottleControls) {
        if (!b->CheckNullWater() && !b->isFinish)
            return;
    }
    // One request per board: a second tube coming back must not open it twice.
    endGameRequested_ = true;
    // The serial is data, not lifetime: an ad closing after the board it
    // was asked for was replaced opens no win for that board.
    const uint32_t serial = gm_.boardSerial();
    auto win = [this, serial] {
        if (gm_.boardSerial() != serial)
            return;
        // The input blocker stays up until Next: replay, skip and the
        // board must not take taps between the win and the next level.
        if (gm_.uiControl != nullptr)
            gm_.uiControl->ActiveEndPanel();
        if (!gm_.hooks->OpenWinPopup() && gm_.winScreen != nullptr) {
            gm_.winScreen->Show(gm_.levelNumber);
            if (auto* vfx = gm_.engine().FindObjectOfType<GameVfxController>())
                vfx->PlayWinVfx();
        }
        gm_.hooks->LogEventMLwin1level();
    };
    gm_.hooks->ShowInterstitialAds(gm_.engine().Bind(gm_.node(), std::move(win)), "full_endgame",
                                   false);
}

// ---------------------------------------------------------------- undo

void PourDirector::AddUndo(BottleControl* b1, BottleControl* b2) {
    gameplay::AddUndo(gm_.structUndo, b1->indexInList, {b1->idWater, b1->isFinish}, b2->indexInList,
                      {b2->idWater, b2->isFinish});
}

bool PourDirector::UndoStep() {
    if (gm_.structUndo.listUndo.empty() || gm_.IsBoardBusy())
        return false;
    gm_.SnapBoardMotion();  // a previous undo's pour back ends first
    const StructItemUndoinArray& last = gm_.structUndo.listUndo.back();
    const int n = static_cast<int>(gm_.bottleControls.size());
    for (const StructItemUndo* item : {&last.bottle1, &last.bottle2}) {
        if (item->index < 0 || item->index >= n) {
            base::log::Error(
                "undo: the newest step names tube {}, which is not on the board of "
                "{} tubes; nothing restored",
                item->index, n);
            return false;
        }
    }
    std::optional<StructItemUndoinArray> step = TakeNewestStep(gm_.structUndo);
    // The board is restored at once; the tube that took the pour gives it
    // back in a quick pour, when both tubes stand at their places.
    BottleControl* source = gm_.bottleControls[static_cast<size_t>(step->bottle1.index)];
    BottleControl* target = gm_.bottleControls[static_cast<size_t>(step->bottle2.index)];
    auto filled = [](const std::vector<int32_t>& ids) {
        return static_cast<int>(
            std::count_if(ids.begin(), ids.end(), [](int32_t id) { return id != kEmptySlot; }));
    };
    const int amount = filled(target->idWater) - filled(step->bottle2.idWater);
    const bool pourBack = source != target && amount > 0 && gm_.currentPickup != source &&
                          gm_.currentPickup != target && source->pour.phase() == PourPhase::Rest &&
                          target->pour.phase() == PourPhase::Rest;
    const float sourceBefore = source->valueWaterCurrent;
    source->SetListIDWater(step->bottle1.idWater, step->bottle1.isFinish);
    target->SetListIDWater(step->bottle2.idWater, step->bottle2.isFinish, !pourBack);
    if (pourBack)
        target->pour.PourBack(*target, *source, amount, sourceBefore);
    ms::Set(ms::kIsUseItem, 1);
    return true;
}

}  // namespace gameplay
