#include "screens/map/map_list_control.h"

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "play/model/resume_record.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "screens/map/scroll_view_custom.h"
#include "widgets/loading_control.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {

void OnClick(engine::Engine& e, engine::NodeId button, MapListControl* map,
             void (MapListControl::*action)()) {
    if (auto* b = e.GetBehaviour<engine::Button>(button))
        b->BindClick(map->node(), [map, action] { (map->*action)(); });
}

}  // namespace

MapListControl* MapListControl::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                     const SceneContext& ctx) {
    NodeIds n;
    engine::LayoutBinder bind(layout, "the level map");
    bind.Node("MapListControl", n.popupRoot)
        .Node("btnOutsideMap", n.btnOutsideMap)
        .Node("panelMap", n.panelMap)
        .Node("txtTitleMap", n.txtTitleMap)
        .Node("ScrollViewCustom", n.scrollView)
        .Node("RowMapChil", n.rowTemplate)
        .Node("btnCloseMap", n.btnCloseMap)
        .Node("btnGotoLocation", n.btnGotoLocation);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, n.popupRoot, "layouts/map.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* map = e.AddBehaviour<MapListControl>(n.popupRoot);
    static_cast<NodeIds&>(*map) = n;
    map->ctx_ = ctx;
    auto* list = e.AddBehaviour<ScrollViewCustom>(n.scrollView);
    list->myrectTrs = n.scrollView;
    list->rowTemplate = n.rowTemplate;
    list->tileCount = meta::kMaxLevelNumber;
    list->look = DefaultMapLook();
    list->onChoose = [map](int index) { map->Choose(index); };
    // The played levels' records: the scene's per-level store, through the
    // controller (none once the scene has gone).
    list->records = [play = ctx.play](int index) -> const MapChil* {
        const GameplayManager* g = play.Get();
        DataLevelManager* levels = g != nullptr ? g->levels() : nullptr;
        return levels != nullptr ? levels->GetMapChil(index) : nullptr;
    };
    popup->onOpened = e.Bind(map->node(), [map] { map->EndIn(); });
    popup->onClosed = e.Bind(map->node(), [map] { map->Deactive(); });
    OnClick(e, n.btnCloseMap, map, &MapListControl::Close);
    OnClick(e, n.btnOutsideMap, map, &MapListControl::Close);
    OnClick(e, n.btnGotoLocation, map, &MapListControl::GotoLocation);
    return map;
}

engine::Popup* MapListControl::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(popupRoot);
}

ScrollViewCustom* MapListControl::list() const {
    return engine().GetBehaviour<ScrollViewCustom>(scrollView);
}

bool MapListControl::shown() const {
    return engine().ActiveSelf(popupRoot);
}

void MapListControl::Open() {
    GameplayManager* gm = ctx_.play.Get();
    engine::Popup* popup = PopupWidget();
    if (popup == nullptr || shown())
        return;
    // A won level goes on to its win popup; the map waits for the next board.
    if (gm != nullptr && (gm->isWinning || gm->IsWinScreenShown()))
        return;
    // The lifted tube goes down: a board left waiting under the map keeps
    // nothing half done, and Escape on the map means only the map.
    if (gm != nullptr && gm->currentPickup != nullptr)
        gm->CallPickDownCurrentBottle();
    choosing_ = false;
    popup->Open();
    if (ScrollViewCustom* l = list())
        l->Init();
}

void MapListControl::EndIn() {}

void MapListControl::Close() {
    engine::Popup* popup = PopupWidget();
    if (popup == nullptr || !shown() || popup->blocking() || choosing_)
        return;  // opening or closing already, or a level is on its way
    if (ScrollViewCustom* l = list())
        l->Deactive();
    popup->Close();
}

void MapListControl::CloseIntant() {
    if (ScrollViewCustom* l = list())
        l->Deactive();
    if (engine::Popup* popup = PopupWidget(); popup != nullptr && shown())
        popup->CloseIntant();
}

void MapListControl::Deactive() {
    // Every way out stops the list, a go-to-current-level move included.
    if (ScrollViewCustom* l = list())
        l->Deactive();
}

void MapListControl::GotoLocation() {
    if (ScrollViewCustom* l = list(); l != nullptr && !choosing_)
        l->GoToLocation();
}

void MapListControl::Choose(int index) {
    engine::Popup* popup = PopupWidget();
    if (choosing_ || popup == nullptr || popup->blocking() || !shown())
        return;  // one level at a time, and not while the popup moves
    choosing_ = true;
    if (ScrollViewCustom* l = list())
        l->Deactive();
    const int level = index + 1;
    engine::Engine& e = engine();
    auto start = e.Bind(node(), [this, level] { StartChosen(level); });
    // The curtain outlives the scene (built on first use, above it): the
    // start is bound to the map, so it does nothing once the map is gone.
    auto* curtain = e.FindObjectOfType<meta::LoadingControl>(true);
    if (curtain == nullptr)
        curtain = meta::BuildLoadingControl(e);
    if (curtain != nullptr)
        curtain->Open(std::move(start));
    else
        start();
}

void MapListControl::StartChosen(int level) {
    choosing_ = false;
    CloseIntant();
    GameplayManager* gm = ctx_.play.Get();
    // A pour that won the level while the curtain closed: the win goes on.
    if (gm == nullptr || gm->isWinning || gm->IsWinScreenShown())
        return;
    gm->typeGameplay = TypeGameplay::normal;
    const int before = ms::Get(ms::kCurrentLevel);
    ms::Set(ms::kCurrentLevel, level);
    // A level that cannot be read leaves the running board and the stored
    // progress as they were (the play controller shows why).
    if (!gm->Init(level)) {
        ms::Set(ms::kCurrentLevel, before);
        gm->ChangeToCanBack();
        return;
    }
    // The board left behind is given up, as on the way back to main.
    ms::Set(ms::kUseBonusBottle, 0);
    ClearResumeRecord();
}

void MapListControl::Update(float) {
    engine::Engine& e = engine();
    GameplayManager* gm = ctx_.play.Get();
    if (gm != nullptr && (gm->isWinning || gm->IsWinScreenShown()) && !choosing_) {
        CloseIntant();  // the pour under the map won: the win takes the screen
        return;
    }
    if (e.GetKeyDown(engine::key::kEscape))
        Close();
}

}  // namespace gameplay
