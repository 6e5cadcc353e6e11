#include "play/session/board_view.h"

#include <algorithm>

#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/board/effect_done_bottle.h"
#include "play/model/board_layout.h"
#include "play/model/pour_timing.h"
#include "play/session/gameplay_manager.h"
#include "widgets/vfx_bg_border.h"

namespace gameplay {

BoardLayout BoardView::ApplyBoardLayout(int tubeCount) {
    engine::Engine& e = gm_.engine();
    BoardLayoutDef def;
    def.tubeCount = tubeCount;
    def.screenWidth = static_cast<float>(e.camera().ScreenWidth());
    def.screenHeight = static_cast<float>(e.camera().ScreenHeight());
    def.dfwidthBottle = gm_.dfwidthBottle;
    def.dfhighBottle = gm_.dfhighBottle;
    def.dfhightGrid = gm_.dfhightGrid;
    const BoardLayout lay = LayoutBoard(def);
    gm_.dfwidthGrid = lay.dfwidthGrid;
    gm_.widthBottle = lay.widthBottle;
    gm_.highBottle = lay.highBottle;
    gm_.widthGrid = lay.widthGrid;
    gm_.hightGrid = lay.hightGrid;
    gm_.scale = lay.scale;
    e.tweens().Kill(gm_.bottleParent);  // a re-layout's easing stops where the new size starts
    e.SetLocalScale(gm_.bottleParent, {1 / gm_.scale, 1 / gm_.scale});
    return lay;
}

void BoardView::LayoutAndCreate(const std::vector<std::vector<int32_t>>& board, bool slide) {
    engine::Engine& e = gm_.engine();
    const BoardLayout lay = ApplyBoardLayout(static_cast<int>(board.size()));
    levelTubeCount_ = static_cast<int>(board.size());

    ClearBoard();
    for (size_t t = 0; t < board.size(); ++t) {
        BottleControl* b =
            BottleControl::Build(e, gm_.parenttBottle, gm_.tubeTemplate, {&gm_, gm_.id()});
        if (b == nullptr)
            return;  // the tube layout is broken: reported, the app stops with it
        e.Get(b->node())->name = "Bottle" + std::to_string(t);
        gm_.bottleControls.push_back(b);
        b->Init(board[t], static_cast<int>(t));
        const TubePlacement& p = lay.tubes[t];
        b->SetStartPosition({p.x, p.y});
        b->SetPar(gm_.parentOfBottle[static_cast<size_t>(p.row)]);
        if (slide)
            b->pour.SlideIn(*b, b->startPosition, kSlideStagger * static_cast<float>(t), true);
    }
}

void BoardView::ClearBoard() {
    engine::Engine& e = gm_.engine();
    for (BottleControl* b : gm_.bottleControls) {
        b->CancelAnimations();
        e.Destroy(b->node());
    }
    gm_.bottleControls.clear();
    gm_.currentPickup = nullptr;
}

void BoardView::OnScreenResized() {
    if (!gm_.hasBoard || gm_.bottleControls.empty())
        return;
    // The resting places are in board units and do not depend on the shape;
    // only the board's reduction does (it fits the row to the width).
    ApplyBoardLayout(static_cast<int>(gm_.bottleControls.size()));
    if (BottleControl* b = gm_.currentPickup; b != nullptr && !b->isWorking) {
        engine::Engine& e = gm_.engine();
        e.tweens().Kill(b->node());
        e.SetLocalPosition(b->node(), {b->startPosition.x, LiftedY(b->startPosition.y, gm_.scale)});
    }
}

void BoardView::SnapBoardMotion() {
    engine::Engine& e = gm_.engine();
    if (e.tweens().IsTweening(gm_.bottleParent))
        e.tweens().Kill(gm_.bottleParent, true);
    for (BottleControl* b : gm_.bottleControls)
        b->pour.Snap(*b);
}

bool BoardView::IsBoardBusy() const {
    for (const BottleControl* b : gm_.bottleControls) {
        if (b->isWorking || b->isFilling())
            return true;
    }
    return false;
}

bool BoardView::BoardHasEmptyTube() const {
    return std::any_of(gm_.bottleControls.begin(), gm_.bottleControls.end(),
                       [](const BottleControl* b) { return b->CheckNullWater(); });
}

StruceLevelSave BoardView::BuildResumeRecord() const {
    std::vector<std::vector<int32_t>> board;
    for (const BottleControl* b : gm_.bottleControls)
        board.push_back(b->SettledIdWater());
    return gameplay::BuildResumeRecord(gm_.typeLevel, gm_.valueMode, board, gm_.structUndo,
                                       gm_.typeGameplay);
}

bool BoardView::HasExtraTube() const {
    return static_cast<int>(gm_.bottleControls.size()) > levelTubeCount_;
}

bool BoardView::CanGrowExtraTube() const {
    if (!HasExtraTube())
        return true;
    const BottleControl* last = gm_.bottleControls.back();
    // Never past the capacity, nor past the layer boxes of its template.
    const int limit = std::min(gm_.count, static_cast<int>(last->imgWater.size()));
    return static_cast<int>(last->idWater.size()) < limit;
}

void BoardView::AddExtraTube(int slots) {
    engine::Engine& e = gm_.engine();
    // A lifted tube goes down first: the new layout moves every tube.
    gm_.CallPickDownCurrentBottle();
    const int n = static_cast<int>(gm_.bottleControls.size());
    BottleControl* b =
        BottleControl::Build(e, gm_.parenttBottle, gm_.tubeTemplate, {&gm_, gm_.id()});
    if (b == nullptr)
        return;  // the tube layout is broken: reported, the app stops with it
    e.Get(b->node())->name = "Bottle" + std::to_string(n);
    gm_.bottleControls.push_back(b);
    b->Init(std::vector<int32_t>(static_cast<size_t>(std::max(1, slots)), 0), n);
    RelayoutExisting(b);
}

void BoardView::RelayoutExisting(const BottleControl* added) {
    engine::Engine& e = gm_.engine();
    SnapBoardMotion();
    const engine::Vec2 was = e.LocalScale(gm_.bottleParent);
    const BoardLayout lay = ApplyBoardLayout(static_cast<int>(gm_.bottleControls.size()));
    // The board eases to its new size while every tube slides to its new
    // place and a new one rises into its own.
    e.SetLocalScale(gm_.bottleParent, was);
    e.tweens()
        .Scale(gm_.bottleParent, {1 / gm_.scale, 1 / gm_.scale}, kSlideTime)
        .SetEase(engine::Ease::OutCubic);
    for (size_t t = 0; t < gm_.bottleControls.size(); ++t) {
        BottleControl* b = gm_.bottleControls[t];
        e.tweens().Kill(b->node());
        const engine::Vec2 from = e.LocalPosition(b->node());
        const TubePlacement& p = lay.tubes[t];
        b->SetStartPosition({p.x, p.y});
        b->SetPar(gm_.parentOfBottle[static_cast<size_t>(p.row)]);
        b->pour.SlideIn(*b, from, 0, b == added);
    }
    gm_.tutorialDirector().OnRelayout();
}

engine::NodeId BoardView::GetImageWaterFall() {
    for (engine::NodeId img : gm_.imgWaterFall) {
        if (!gm_.engine().ActiveSelf(img))
            return img;
    }
    return {};
}

void BoardView::ReleaseWaterFall(engine::NodeId img) {
    engine::Engine& e = gm_.engine();
    if (!e.IsAlive(img))
        return;
    e.SetActive(img, false);
    e.SetParent(img, gm_.streamPool, false);
}

void BoardView::CreateFinishObject(engine::NodeId trs, engine::Color color) {
    // Its bursts are drawn above the board's screens (the win's dimming).
    engine::Engine& e = gm_.engine();
    const engine::NodeId screens =
        gm_.winScreen != nullptr ? gm_.winScreen->overlayLayer() : e.Parent(gm_.bottleParent);
    EffectDoneBottle* fx = EffectDoneBottle::Build(e, trs, {0, -220}, screens);
    fx->ShowEffect(color);
    if (meta::VfxBgBorder* border = gm_.border.Get())
        border->TriggerVfx();
}

}  // namespace gameplay
