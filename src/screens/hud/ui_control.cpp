#include "screens/hud/ui_control.h"

#include <fmt/format.h>

#include "core/settings_store.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui/group_fade.h"
#include "play/session/gameplay_manager.h"
#include "profile/data_constant.h"
#include "profile/settings_keys.h"

namespace gameplay {

namespace ms = meta::settings;


namespace {

constexpr engine::Color kHintTint{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr float kBannerFade = 0.5f;
constexpr float kBannerHold = 1.5f;

int Highest(int fallback) {
    return core::Settings().GetInt(std::string(ms::kHighestLevel.key), fallback);
}

}  // namespace

std::string FormatMinutesSeconds(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

UIControl* UIControl::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                           engine::Ref<GameplayManager> controller) {
    engine::NodeId root;
    UIControl probe;
    engine::LayoutBinder b(layout, "the HUD");
    b.Node("panelMain", root)
        .Node("textLevel", probe.textLevel)
        .Node("textHint", probe.textHint)
        .Node("objAdsHint", probe.objAdsHint)
        .Node("imgAdsHint", probe.imgAdsHint)
        .Node("textUndo", probe.textUndo)
        .Node("objAdsUndo", probe.objAdsUndo)
        .Node("imgAdsUndo", probe.imgAdsUndo)
        .Node("btnHint", probe.btnHint)
        .Node("btnUndo", probe.btnUndo)
        .Node("btnBonusBottle", probe.btnBonusBottle)
        .Node("btnReplay", probe.btnReplay)
        .Node("btnSetting", probe.btnSetting)
        .Node("btnShop", probe.btnShop)
        .Node("btnMap", probe.btnMap)
        .Node("btnHome", probe.btnHome)
        .Node("btnX3", probe.btnX3)
        .Node("objBtnUndo", probe.objBtnUndo)
        .Node("objBtnTube", probe.objBtnTube)
        .Node("objAdsTube", probe.objAdsTube)
        .Node("skipLevelButton", probe.skipLevelButton)
        .Node("notiTube", probe.notiTube)
        .Node("popupHint", probe.popupHint)
        .Node("txtTimex3", probe.txtTimex3)
        .Node("objtxtTimex3", probe.objtxtTimex3)
        .Node("objBlockAds", probe.objBlockAds)
        .Node("canvasBlockAds", probe.canvasBlockAds)
        .Node("txtBlock", probe.txtBlock);
    if (!b.FinishOrReport(e.layouts())) {
        return nullptr;
    }
    auto* ui = e.AddBehaviour<UIControl>(root);
    probe.panelMain = root;
    // Copy the bound handles (the behaviour's own state stays as constructed).
    ui->textLevel = probe.textLevel;
    ui->textHint = probe.textHint;
    ui->objAdsHint = probe.objAdsHint;
    ui->imgAdsHint = probe.imgAdsHint;
    ui->textUndo = probe.textUndo;
    ui->objAdsUndo = probe.objAdsUndo;
    ui->imgAdsUndo = probe.imgAdsUndo;
    ui->btnHint = probe.btnHint;
    ui->btnUndo = probe.btnUndo;
    ui->btnBonusBottle = probe.btnBonusBottle;
    ui->btnReplay = probe.btnReplay;
    ui->btnSetting = probe.btnSetting;
    ui->btnShop = probe.btnShop;
    ui->btnMap = probe.btnMap;
    ui->btnHome = probe.btnHome;
    ui->btnX3 = probe.btnX3;
    ui->objBtnUndo = probe.objBtnUndo;
    ui->objBtnTube = probe.objBtnTube;
    ui->objAdsTube = probe.objAdsTube;
    ui->skipLevelButton = probe.skipLevelButton;
    ui->notiTube = probe.notiTube;
    ui->popupHint = probe.popupHint;
    ui->txtTimex3 = probe.txtTimex3;
    ui->objtxtTimex3 = probe.objtxtTimex3;
    ui->objBlockAds = probe.objBlockAds;
    ui->canvasBlockAds = probe.canvasBlockAds;
    ui->txtBlock = probe.txtBlock;
    ui->panelMain = root;
    if (const engine::Node* icon = e.Get(ui->imgAdsHint); icon && icon->image)
        ui->adsIconColour_ = icon->image->color;
    ui->controller = controller;

    ui->Wire(ui->btnHint, [](GameplayManager& g) { g.HintBtn(); });
    ui->Wire(ui->btnUndo, [](GameplayManager& g) { g.Undo(); });
    ui->Wire(ui->btnBonusBottle, [](GameplayManager& g) { g.AddBottleAds(); });
    ui->Wire(ui->skipLevelButton, [](GameplayManager& g) { g.SkipLevel(); });
    ui->Wire(ui->btnX3, [](GameplayManager& g) { g.ShowAdsX3Time(); });
    ui->Wire(ui->btnReplay, [](GameplayManager& g) { g.Replay(); });
    ui->Wire(ui->btnHome, [](GameplayManager& g) { g.BackToMain(); });
    if (auto* b = e.GetBehaviour<engine::Button>(ui->btnMap))
        b->BindClick(ui->node(), [ui] { ui->OpenMapList(); });
    // The settings popup and the shop are bound to their buttons by the scene builder.
    ui->Wire(ui->btnSetting, [](GameplayManager&) {});
    ui->Wire(ui->btnShop, [](GameplayManager&) {});
    return ui;
}

void UIControl::Wire(engine::NodeId button, void (*action)(GameplayManager&)) {
    // Bound to the HUD's node (a tap after the HUD went does nothing) and to
    // the controller by its Ref (nothing once the scene's controller went).
    if (auto* b = engine().GetBehaviour<engine::Button>(button)) {
        b->BindClick(node(), [g = controller, action] {
            if (GameplayManager* gm = g.Get())
                action(*gm);
        });
    }
}

GameplayManager* UIControl::Gm() const {
    return controller.Get();
}

void UIControl::Update(float) {
    // The back key (Escape): leaves hint mode, else lowers the lifted tube.
    // The win popup and the tutorial overlay wait for their own buttons.
    engine::Engine& e = engine();
    GameplayManager* g = Gm();
    if (g == nullptr || !e.GetKeyDown(engine::key::kEscape) || g->IsBlocking())
        return;
    if (g->isHinting)
        g->CloseHint();
    else if (g->currentPickup != nullptr)
        g->CallPickDownCurrentBottle();
}

void UIControl::UpdateMainUI() {
    engine::Engine& e = engine();
    auto& store = core::Settings();
    const int hints = store.GetInt(std::string(ms::kAmountHint.key), ms::kAmountHint.defaultValue);
    e.SetActive(textHint, hints > 0);
    e.SetActive(objAdsHint, hints <= 0);
    if (hints > 0)
        e.Get(textHint)->text->text = std::to_string(hints);
    const int undos = store.GetInt(std::string(ms::kAmountUndo.key), ms::kAmountUndo.defaultValue);
    e.SetActive(e.Parent(textUndo), undos > 0);
    e.SetActive(objAdsUndo, undos <= 0);
    if (undos > 0)
        e.Get(textUndo)->text->text = std::to_string(undos);
    GameplayManager* g = Gm();
    if (g == nullptr || g->typeGameplay == TypeGameplay::normal) {
        // Before the first board: the level about to start.
        const int stored =
            store.GetInt(std::string(ms::kCurrentLevel.key), ms::kCurrentLevel.defaultValue);
        const int level = g == nullptr    ? stored
                          : g->hasBoard   ? g->levelNumber
                          : g->startLevel ? g->startLevel->no
                                          : stored;
        e.Get(textLevel)->text->text = "LEVEL " + std::to_string(level);
    }
    UpdateAdsTubeIcon();
}

bool UIControl::ExtraTubeCostsAd() const {
    const GameplayManager* g = Gm();
    if (g == nullptr)
        return true;
    // The guide's button gives the tube for free while it waits for its tap.
    if (const TutorialControl* t = g->tutorials.tutorialTube; t && t->shown() && t->actionBtn)
        return false;
    return !g->hasBoard || g->CanGrowExtraTube();
}

void UIControl::UpdateAdsTubeIcon() {
    engine().SetActive(objAdsTube, !hintLook_ && ExtraTubeCostsAd());
}

void UIControl::CheckSkipLevel(TypeGameplay typeGameplay) {
    const DataConstant c = DataConstant::Current();
    const int lose = core::Settings().GetInt(std::string(ms::kAmountLose.key), 0);
    engine().SetActive(skipLevelButton, typeGameplay == TypeGameplay::normal &&
                                            Highest(1) >= c.levelCheckSkipLevel &&
                                            lose >= c.amountCheckSkipLevel);
}

void UIControl::CheckActiveItem() {
    const bool on = Highest(0) >= DataConstant::Current().levelActiveItem;
    engine().SetActive(objBtnTube, on);
    engine().SetActive(objBtnUndo, on);
}

void UIControl::CheckNotiTube() {
    const DataConstant c = DataConstant::Current();
    auto& store = core::Settings();
    const int current = store.GetInt(std::string(ms::kCurrentLevel.key), 1);
    const int lose = store.GetInt(std::string(ms::kAmountLoseNotiTube.key), 0);
    engine().SetActive(notiTube, Highest(1) >= c.levelNotiTube && current != c.levelTutorialTube &&
                                     lose >= c.amountNotiTube);
}

void UIControl::DeactiveNotiTube() {
    engine().SetActive(notiTube, false);
}

engine::Vec2 UIControl::CallTutorialTube() {
    engine().SetActive(objAdsTube, false);
    return engine().WorldPosition(btnBonusBottle);
}

void UIControl::SetButtonInteractable(engine::NodeId button, bool on) {
    if (auto* b = engine().GetBehaviour<engine::Button>(button))
        b->interactable = on;
}

void UIControl::Tint(engine::NodeId n, engine::Color c) {
    engine::Node* node = engine().Get(n);
    if (node == nullptr)
        return;
    // A count text tints its digits (its badge keeps its colour); an icon its image.
    if (node->text)
        node->text->color = c;
    else if (node->image)
        node->image->color = c;
}

void UIControl::ActiveHintUI() {
    engine::Engine& e = engine();
    for (engine::NodeId b : {btnSetting, btnShop, btnReplay, btnUndo, btnBonusBottle})
        SetButtonInteractable(b, false);
    hintLook_ = true;
    UpdateAdsTubeIcon();
    e.SetActive(popupHint, true);
    for (engine::NodeId n : {imgAdsHint, imgAdsUndo, textHint, textUndo})
        Tint(n, kHintTint);
}

void UIControl::DeactiveHintUI() {
    engine::Engine& e = engine();
    for (engine::NodeId b : {btnSetting, btnShop, btnReplay, btnUndo, btnBonusBottle})
        SetButtonInteractable(b, true);
    hintLook_ = false;
    UpdateAdsTubeIcon();
    e.SetActive(popupHint, false);
    // The ad icons go back to their authored colour (white would tint them so).
    for (engine::NodeId n : {textHint, textUndo})
        Tint(n, kWhite);
    Tint(imgAdsHint, adsIconColour_);
    Tint(imgAdsUndo, adsIconColour_);
}

bool UIControl::bannerShown() const {
    return engine().ActiveSelf(objBlockAds);
}

void UIControl::ActiveBlockAds(const std::string& showText) {
    engine::Engine& e = engine();
    if (bannerShown())
        return;
    e.Get(txtBlock)->text->text = showText;
    e.SetActive(canvasBlockAds, false);
    e.SetActive(objBlockAds, true);
    const engine::NodeId banner = objBlockAds, group = canvasBlockAds;
    engine::FadeInGroup(e, group, kBannerFade)
        .SetOwner(node())
        .OnComplete([&e, banner, group, owner = node()] {
            e.tasks().After(owner, kBannerHold, [&e, banner, group] {
                engine::FadeOutGroup(e, group, kBannerFade).OnComplete([&e, banner] {
                    e.SetActive(banner, false);
                });
            });
        });
}

void UIControl::SetActiveOnj(int index, bool isactive) {
    if (index != 0)
        return;
    if (engine().ActiveSelf(panelMain) != isactive)
        engine().SetActive(panelMain, isactive);
}

bool UIControl::CheckActiveEndPanel() const {
    GameplayManager* g = Gm();
    return g != nullptr && g->IsWinScreenShown();
}

void UIControl::ActiveEndPanel() {
    GameplayManager* g = Gm();
    const DataConstant c = DataConstant::Current();
    auto& store = core::Settings();
    if ((g == nullptr || g->typeGameplay == TypeGameplay::normal) &&
        Highest(1) >= c.levelCheckSkipLevel)
        store.SetInt(std::string(ms::kAmountLose.key), 0);
    if (Highest(1) >= c.levelNotiTube)
        store.SetInt(std::string(ms::kAmountLoseNotiTube.key), 0);
}

void UIControl::OpenMapList() {
    GameplayManager* g = Gm();
    if (g != nullptr && g->isHinting)
        g->CloseHint();
    if (onOpenMap)
        onOpenMap();
}

void UIControl::ShowTimeX3(int seconds) {
    engine::Engine& e = engine();
    if (seconds <= 0) {
        e.SetActive(objtxtTimex3, false);
        return;
    }
    e.Get(txtTimex3)->text->text = FormatMinutesSeconds(seconds);
    e.SetActive(objtxtTimex3, true);
}

}  // namespace gameplay
