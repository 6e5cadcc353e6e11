#include "play/session/gameplay_manager.h"

#include <algorithm>

#include "core/settings_store.h"
#include "engine/engine.h"
#include "play/board/bg_control.h"
#include "play/model/board_layout.h"
#include "play/board/bottle_control.h"
#include "play/board/effect_done_bottle.h"
#include "play/model/play_tuning.h"
#include "play/model/playable_level.h"
#include "play/model/pour_steps.h"
#include "play/session/tutorials.h"
#include "level/pour_rule.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "profile/user_data_manager.h"
#include "widgets/vfx_bg_border.h"

namespace gameplay {

namespace ms = meta::settings;

GameplayManager* GameplayManager::instance = nullptr;

namespace {

int GetInt(const ms::IntSetting& s) {
    return core::Settings().GetInt(std::string(s.key), s.defaultValue);
}
void SetInt(const ms::IntSetting& s, int v) {
    core::Settings().SetInt(std::string(s.key), v);
}

constexpr float kMessageSeconds = 2.5f;
constexpr const char* kBusyMessage = "Wait for the water to finish pouring!";

}  // namespace

// ---------------------------------------------------------------- scene callbacks

void GameplayManager::Awake() {
    instance = this;
    auto& store = core::Settings();
    const std::string firstOpen(ms::kFirstOpenTime.key);
    if (store.GetString(firstOpen, "").empty())
        store.SetString(firstOpen, std::to_string(meta::UtcNowTicks()));
    SetInt(ms::kCountSession, GetInt(ms::kCountSession) + 1);
    UserDataManager::Instance().Init();

    const PlayTuning t = LoadPlayTuning();
    count = t.count;
    hightBottle = t.hightBottle;
    timeFill = t.timeFill;
    timeMove = t.timeMove;
    dfwidthBottle = t.dfwidthBottle;
    dfhighBottle = t.dfhighBottle;
    dfhightGrid = t.dfhightGrid;
    colors = LoadPalette();
    tubeTemplates = LoadTubeTemplates(kMaxCapacity);
    tubeTemplate = tubeTemplates.pages.front().front();
    sprLid.assign(1, {});
    for (const ThemeData& skin : UserDataManager::Instance().themeDatas()) {
        if (skin.typeSkin == TypeSkin::Lid)
            sprLid[0].push_back("lid:" + std::to_string(skin.id));
    }
    if (sprLid[0].empty())
        sprLid[0].push_back("lid:2");
    if (!random)
        random = DefaultRandomInt();
    if (!nowTicks)
        nowTicks = [] { return meta::LocalNowTicks(); };
}

void GameplayManager::Start() {
    ChangeBg();
    // The HUD shows from the first frame as the level start will leave it
    // (buttons by progress, counters, label), not as authored until then.
    RefreshHud();
    DelayDoFunction(startDelay, [this] {
        started = true;
        if (startLevel)
            LoadLevelCheat(*startLevel, recordStartLevel);
        else
            CallStart();
    });
}

void GameplayManager::Update(float) {
    boosters_.Update();
    if (rebuildPending_ && !IsBoardBusy()) {
        rebuildPending_ = false;
        if (hasBoard && !isWinning && !IsWinScreenShown() && !hooks->IsWinPopupShown())
            RunRebuild();
    }
}

void GameplayManager::OnDestroy() {
    if (instance == this)
        instance = nullptr;
}

void GameplayManager::OnApplicationPause(bool paused) {
    const bool ad = hooks->IsShowingAd();
    if ((paused && !ad) || (!paused && ad))
        WriteResumeOnPause();
}

void GameplayManager::WriteResumeOnPause() {
    if (IsWinScreenShown() || hooks->IsWinPopupShown() || isWinning || !hasBoard)
        return;
    StoreResumeRecord(BuildResumeRecord());
}

// ---------------------------------------------------------------- level start

bool GameplayManager::StartLevel(const StructLevel& level,
                                 const std::vector<std::vector<int32_t>>& board, bool rebuild) {
    ++boardSerial_;
    rebuildPending_ = false;
    pourDirector_.OnBoardReplaced();
    boosters_.OnBoardReplaced();
    ChangeToCanBack();
    isWinning = false;
    tutorialDirector_.OnBoardReplaced();
    ChangeBottle(GetInt(ms::kIndexTubeSelect), GetInt(ms::kTypeTubeSelect));
    if (rebuild) {
        // The running level's record stays: it holds the true colours of
        // layers still hidden (the resume record only has the marker).
        typeLevel = level.typeLevel;
        valueMode = level.valueMode;
    } else {
        curentLevel = level;
        typeLevel = level.typeLevel;
        valueMode = level.valueMode;
        structUndo = {};
    }
    count = level::CapacityOf(level);
    currentPickup = nullptr;
    // A board that replaces another (next, replay, skip) rises into place.
    LayoutAndCreate(board, hasBoard && !rebuild);
    levelTubeCount_ = static_cast<int>(board.size());
    hasBoard = true;
    // Hint mode ends with every board, and its look with it, before the HUD
    // takes the new level's state.
    boosters_.EndHintForNewBoard(rebuild);
    RefreshHud();
    boosters_.RestoreX3();
    CheckTutorial();
    hooks->CheckExtraTubeTutorial();
    for (engine::NodeId img : imgWaterFall)
        ReleaseWaterFall(img);
    // The level's booster flag starts clear before the win test: a level
    // that starts solved must not take the previous level's booster use.
    if (!rebuild) {
        SetInt(ms::kIsUseItem, 0);
        isCheckFirstClick = false;
    }
    StartLevelGuides();
    hooks->OnLevelStartTutorials(indexLevel);
    CheckEndBool();
    CheckEndGame();
    SetInt(ms::kTotalTimePlayStarts, GetInt(ms::kTotalTimePlayStarts) + 1);
    PlayHooks* h = hooks;
    DelayDoFunction(0.1f, [h] { h->CallRate(); });
    return true;
}

void GameplayManager::ClearBoard() {
    engine::Engine& e = engine();
    for (BottleControl* b : bottleControls) {
        b->CancelAnimations();
        e.Destroy(b->node());
    }
    bottleControls.clear();
    currentPickup = nullptr;
}

BoardLayout GameplayManager::ApplyBoardLayout(int tubeCount) {
    engine::Engine& e = engine();
    BoardLayoutDef def;
    def.tubeCount = tubeCount;
    def.screenWidth = static_cast<float>(e.camera().ScreenWidth());
    def.screenHeight = static_cast<float>(e.camera().ScreenHeight());
    def.dfwidthBottle = dfwidthBottle;
    def.dfhighBottle = dfhighBottle;
    def.dfhightGrid = dfhightGrid;
    const BoardLayout lay = LayoutBoard(def);
    dfwidthGrid = lay.dfwidthGrid;
    widthBottle = lay.widthBottle;
    highBottle = lay.highBottle;
    widthGrid = lay.widthGrid;
    hightGrid = lay.hightGrid;
    scale = lay.scale;
    e.tweens().Kill(bottleParent);  // a re-layout's easing stops where the new size starts
    e.SetLocalScale(bottleParent, {1 / scale, 1 / scale});
    return lay;
}

void GameplayManager::OnScreenResized() {
    if (!hasBoard || bottleControls.empty())
        return;
    // The resting places are in board units and do not depend on the shape;
    // only the board's reduction does (it fits the row to the width).
    ApplyBoardLayout(static_cast<int>(bottleControls.size()));
    if (BottleControl* b = currentPickup; b != nullptr && !b->isWorking) {
        engine::Engine& e = engine();
        e.tweens().Kill(b->node());
        e.SetLocalPosition(b->node(), {b->startPosition.x, LiftedY(b->startPosition.y, scale)});
    }
}

void GameplayManager::LayoutAndCreate(const std::vector<std::vector<int32_t>>& board, bool slide) {
    engine::Engine& e = engine();
    const BoardLayout lay = ApplyBoardLayout(static_cast<int>(board.size()));

    ClearBoard();
    for (size_t t = 0; t < board.size(); ++t) {
        BottleControl* b = BottleControl::Build(e, parenttBottle, tubeTemplate, {this, id()});
        if (b == nullptr)
            return;  // the tube layout is broken: reported, the app stops with it
        e.Get(b->node())->name = "Bottle" + std::to_string(t);
        bottleControls.push_back(b);
        b->Init(board[t], static_cast<int>(t));
        const TubePlacement& p = lay.tubes[t];
        b->SetStartPosition({p.x, p.y});
        b->SetPar(parentOfBottle[static_cast<size_t>(p.row)]);
        if (slide)
            b->pour.SlideIn(*b, b->startPosition, kSlideStagger * static_cast<float>(t), true);
    }
}

void GameplayManager::SnapBoardMotion() {
    engine::Engine& e = engine();
    if (e.tweens().IsTweening(bottleParent))
        e.tweens().Kill(bottleParent, true);
    for (BottleControl* b : bottleControls)
        b->pour.Snap(*b);
}

// ---------------------------------------------------------------- skins

void GameplayManager::ChangeTube() {
    if (IsWinScreenShown() || hooks->IsWinPopupShown() || isWinning || !hasBoard)
        return;
    if (IsBoardBusy()) {
        rebuildPending_ = true;  // runs once the board is quiet
        return;
    }
    RunRebuild();
}

void GameplayManager::RunRebuild() {
    StoreResumeRecord(BuildResumeRecord());
    Init();
}

void GameplayManager::ChangeBottle(int index, int type) {
    tubeTemplate = PickSkin(tubeTemplates.pages, type, index);
}

void GameplayManager::ChangeLid() {
    for (BottleControl* b : bottleControls)
        b->ChangeLidImage();
}

std::string GameplayManager::ChangeLidImage(engine::NodeId img) {
    const std::string& picture =
        PickSkin(sprLid, GetInt(ms::kTypeWaterSelect), GetInt(ms::kIndexWaterSelect));
    if (engine::Node* n = engine().Get(img); n && n->image) {
        n->image->sprite = picture;
        // The picture's own size when the front end knows it; else the size
        // the tube view gave the lid.
        if (engine().sprites().Size(picture))
            engine().SetNativeSize(img);
    }
    return picture;
}

void GameplayManager::ChangeBg() {
    if (BgControl* bg = BgControl::Instance())
        bg->ChangeBG(UserDataManager::Instance().DataUser().curTheme);
}

// ---------------------------------------------------------------- small services

void GameplayManager::ChangeToCantBack() {
    engine().SetActive(objBlockRaycast, true);
}

void GameplayManager::ChangeToCanBack() {
    engine().SetActive(objBlockRaycast, false);
}

bool GameplayManager::IsBlocking() const {
    // The extra-tube overlay's mask covers the board as well.
    return engine().ActiveInHierarchy(objBlockRaycast) || IsWinScreenShown() ||
           (tutorials.tutorialTube != nullptr && tutorials.tutorialTube->shown());
}

void GameplayManager::OpenAudioButton() {
    audioButton.Stop(engine().audio());
    audioButton.Play(engine().audio());
}

engine::TaskId GameplayManager::DelayDoFunction(float delay, std::function<void()> action) {
    return engine().tasks().After(node(), delay, std::move(action));
}

void GameplayManager::ShowMessage(const std::string& text) {
    engine::Engine& e = engine();
    lastMessage = text;
    if (engine::Node* n = e.Get(messageText); n && n->text) {
        n->text->text = text;
        e.SetActive(messageText, true);
        e.SetAsLastSibling(messageText);
    }
    e.tasks().Cancel(messageTask_);
    engine::NodeId msg = messageText;
    messageTask_ = e.tasks().After(node(), kMessageSeconds, [&e, msg] { e.SetActive(msg, false); });
}

// ---------------------------------------------------------------- tube events

void GameplayManager::OnTubeLifted(BottleControl& t) {
    tutorialDirector_.OnTubeLifted(t);
}

void GameplayManager::OnTubeLowered(BottleControl&) {
    tutorialDirector_.OnTubeLowered();
}

void GameplayManager::OnTubeFinished(BottleControl&) {
    tutorialDirector_.OnTubeFinished();
    CheckEndBool();
}

void GameplayManager::OnTubeAtRest(BottleControl&) {
    CheckEndGame();
}

// ---------------------------------------------------------------- board model

engine::Color GameplayManager::GetColor(int32_t id) const {
    const Color c = colors.GetColor(id, typeLevel);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

int32_t GameplayManager::GetIdHidden(int indexBottle, int indexColor) const {
    return gameplay::GetIdHidden(curentLevel, indexBottle, indexColor);
}

engine::Color GameplayManager::GetColorHidden(int indexBottle, int indexColor) const {
    return GetColor(GetIdHidden(indexBottle, indexColor));
}

void GameplayManager::CreateFinishObject(engine::NodeId trs, engine::Color color) {
    // Its bursts are drawn above the board's screens (the win's dimming).
    engine::Engine& e = engine();
    const engine::NodeId screens =
        winScreen != nullptr ? winScreen->overlayLayer() : e.Parent(bottleParent);
    EffectDoneBottle* fx = EffectDoneBottle::Build(e, trs, {0, -220}, screens);
    fx->ShowEffect(color);
    if (meta::VfxBgBorder* border = meta::VfxBgBorder::instance.Get())
        border->TriggerVfx();
}

engine::NodeId GameplayManager::GetImageWaterFall() {
    for (engine::NodeId img : imgWaterFall) {
        if (!engine().ActiveSelf(img))
            return img;
    }
    return {};
}

void GameplayManager::ReleaseWaterFall(engine::NodeId img) {
    engine::Engine& e = engine();
    if (!e.IsAlive(img))
        return;
    e.SetActive(img, false);
    e.SetParent(img, streamPool, false);
}

bool GameplayManager::IsWinScreenShown() const {
    return winScreen != nullptr && winScreen->shown();
}

bool GameplayManager::IsBoardBusy() const {
    for (const BottleControl* b : bottleControls) {
        if (b->isWorking || b->isFilling())
            return true;
    }
    return false;
}

StruceLevelSave GameplayManager::BuildResumeRecord() const {
    std::vector<std::vector<int32_t>> board;
    for (const BottleControl* b : bottleControls)
        board.push_back(b->SettledIdWater());
    return gameplay::BuildResumeRecord(typeLevel, valueMode, board, structUndo, typeGameplay);
}

// ---------------------------------------------------------------- HUD

void GameplayManager::ShowBusyMessage() {
    if (uiControl != nullptr)
        uiControl->ActiveBlockAds(kBusyMessage);
    lastMessage = kBusyMessage;
}

// ---------------------------------------------------------------- extra tube

bool GameplayManager::HasExtraTube() const {
    return static_cast<int>(bottleControls.size()) > levelTubeCount_;
}

bool GameplayManager::CanGrowExtraTube() const {
    if (!HasExtraTube())
        return true;
    const BottleControl* last = bottleControls.back();
    // Never past the capacity, nor past the layer boxes of its template.
    const int limit = std::min(count, static_cast<int>(last->imgWater.size()));
    return static_cast<int>(last->idWater.size()) < limit;
}

void GameplayManager::AddExtraTube(int slots) {
    engine::Engine& e = engine();
    // A lifted tube goes down first: the new layout moves every tube.
    CallPickDownCurrentBottle();
    const int n = static_cast<int>(bottleControls.size());
    BottleControl* b = BottleControl::Build(e, parenttBottle, tubeTemplate, {this, id()});
    if (b == nullptr)
        return;  // the tube layout is broken: reported, the app stops with it
    e.Get(b->node())->name = "Bottle" + std::to_string(n);
    bottleControls.push_back(b);
    b->Init(std::vector<int32_t>(static_cast<size_t>(std::max(1, slots)), 0), n);
    RelayoutExisting(b);
}

void GameplayManager::RelayoutExisting(const BottleControl* added) {
    engine::Engine& e = engine();
    SnapBoardMotion();
    const engine::Vec2 was = e.LocalScale(bottleParent);
    const BoardLayout lay = ApplyBoardLayout(static_cast<int>(bottleControls.size()));
    // The board eases to its new size while every tube slides to its new
    // place and a new one rises into its own.
    e.SetLocalScale(bottleParent, was);
    e.tweens()
        .Scale(bottleParent, {1 / scale, 1 / scale}, kSlideTime)
        .SetEase(engine::Ease::OutCubic);
    for (size_t t = 0; t < bottleControls.size(); ++t) {
        BottleControl* b = bottleControls[t];
        e.tweens().Kill(b->node());
        const engine::Vec2 from = e.LocalPosition(b->node());
        const TubePlacement& p = lay.tubes[t];
        b->SetStartPosition({p.x, p.y});
        b->SetPar(parentOfBottle[static_cast<size_t>(p.row)]);
        b->pour.SlideIn(*b, from, 0, b == added);
    }
    tutorialDirector_.OnRelayout();
}

// ---------------------------------------------------------------- HUD refresh

void GameplayManager::RefreshHud() {
    if (uiControl != nullptr) {
        uiControl->UpdateMainUI();
        uiControl->CheckSkipLevel(typeGameplay);
        uiControl->CheckNotiTube();
        uiControl->CheckActiveItem();
    }
    hooks->RefreshHud();
}

void GameplayManager::RefreshHudCounters() {
    if (uiControl != nullptr)
        uiControl->UpdateMainUI();
    hooks->RefreshHudCounters();
}

// ---------------------------------------------------------------- board queries

bool GameplayManager::BoardHasEmptyTube() const {
    return std::any_of(bottleControls.begin(), bottleControls.end(),
                       [](const BottleControl* b) { return b->CheckNullWater(); });
}

}  // namespace gameplay
