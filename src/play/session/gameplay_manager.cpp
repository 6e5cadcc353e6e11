/*
 * Loads tuning and skins once, starts the first level after a short delay, and swaps boards.
 * LevelSession reads and checks a level, then hands it to StartLevel, where both fresh boards and
 * rebuilds are set up. A tube skin change stores the board as a resume record and returns through
 * Init() to StartLevel with `rebuild` set; on a busy board it waits in rebuildPending_ until
 * Update finds the board quiet. Tube views report back through the OnTube handlers, which drive
 * the guides and the win tests.
 */
#include "play/session/gameplay_manager.h"

#include <algorithm>

#include "base/saturate.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/board/bg_control.h"
#include "play/board/bottle_control.h"
#include "play/board/effect_done_bottle.h"
#include "play/model/board_layout.h"
#include "play/model/play_tuning.h"
#include "play/model/playable_level.h"
#include "play/model/pour_steps.h"
#include "play/session/tutorials.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "profile/user_data_manager.h"
#include "widgets/vfx_bg_border.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {

constexpr float kMessageSeconds = 2.5f;
constexpr const char* kBusyMessage = "Wait for the water to finish pouring!";

}  // namespace

// ---------------------------------------------------------------- scene callbacks

void GameplayManager::Awake() {
    auto& store = core::Settings();
    const std::string firstOpen(ms::kFirstOpenTime.key);
    // The time is written only while none is stored, so later launches keep the first one.
    if (store.GetString(firstOpen, "").empty())
        store.SetString(firstOpen, std::to_string(meta::UtcNowTicks()));
    ms::Set(ms::kCountSession, base::AddSaturated(ms::Get(ms::kCountSession), 1));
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
    // Stands in until StartLevel picks the selected skin through ChangeBottle. There must be at
    // least one page with at least one template in it.
    tubeTemplate = tubeTemplates.pages.front().front();
    // Lids have a single page, filled in themeDatas order: a Lid skin with id 5 adds "lid:5".
    sprLid.assign(1, {});
    for (const ThemeData& skin : UserDataManager::Instance().themeDatas()) {
        if (skin.typeSkin == TypeSkin::Lid)
            sprLid[0].push_back("lid:" + std::to_string(skin.id));
    }
    // Keeps the page from being empty when ChangeLidImage picks from it.
    if (sprLid[0].empty())
        sprLid[0].push_back("lid:2");
    // A generator or clock set before Awake is kept; the defaults only fill empty slots.
    if (!random)
        random = DefaultRandomInt();
    if (!nowTicks)
        nowTicks = [] { return meta::LocalNowTicks(); };
}

DataLevelManager* GameplayManager::levels() const {
    DataLevelManagerObject* o = levelRecords.Get();
    return o != nullptr ? &o->manager() : nullptr;
}

void GameplayManager::OnScreenResized() {
    boardView_.OnScreenResized();
}

void GameplayManager::Start() {
    ChangeBg();
    // The HUD shows from the first frame as the level start will leave it
    // (buttons by progress, counters, label), not as authored until then.
    RefreshHud();
    DelayDoFunction(startDelay, [this] {
        // Set before the attempt, so it turns true even when the level cannot be loaded.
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
        // Cleared before the test below, so a request that meets a won board is dropped, not
        // retried. StartLevel reads the selected skin again for the next board anyway.
        rebuildPending_ = false;
        if (hasBoard && !isWinning && !IsWinScreenShown() && !hooks->IsWinPopupShown())
            RunRebuild();
    }
}

void GameplayManager::OnApplicationPause(bool paused) {
    const bool ad = hooks->IsShowingAd();
    // Writes on a pause while no ad is showing, and on a resume while one still is. A pause under
    // an ad and a plain resume write nothing.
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
    // Replay and BackToMain capture this serial and compare it when their ad callback runs, so a
    // request made on the old board lapses here.
    ++boardSerial_;
    rebuildPending_ = false;
    pourDirector_.OnBoardReplaced();
    boosters_.OnBoardReplaced();
    ChangeToCanBack();
    isWinning = false;
    tutorialDirector_.OnBoardReplaced();
    // Must precede LayoutAndCreate, since new tube views are made from tubeTemplate.
    ChangeBottle(ms::Get(ms::kIndexTubeSelect), ms::Get(ms::kTypeTubeSelect));
    if (rebuild) {
        // The running level's record stays: it holds the true colours of
        // layers still hidden (the resume record only has the marker).
        typeLevel = level.typeLevel;
        valueMode = level.valueMode;
    } else {
        // When a file level is replayed, `level` refers to curentLevel itself, so this is a
        // self-assignment.
        curentLevel = level;
        typeLevel = level.typeLevel;
        valueMode = level.valueMode;
        // Only a fresh level empties the history; before a rebuild, LevelSession::Init() has
        // already put the stored one in place.
        structUndo = {};
    }
    // The level's own capacity replaces the tuning value from Awake. Tube views ask for it through
    // Capacity(), so it is set before they are created.
    count = level::CapacityOf(level);
    currentPickup = nullptr;
    // A board that replaces another (next, replay, skip) rises into place.
    boardView_.LayoutAndCreate(board, hasBoard && !rebuild);
    // Set after the layout because the call above needs the old value: the first board passes
    // false, a later fresh board true, a rebuild false.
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
        ms::Set(ms::kIsUseItem, 0);
        isCheckFirstClick = false;
    }
    StartLevelGuides();
    hooks->OnLevelStartTutorials(indexLevel);
    // Running both tests once here catches a board that is already solved without waiting for a
    // tap.
    CheckEndBool();
    CheckEndGame();
    ms::Set(ms::kTotalTimePlayStarts, base::AddSaturated(ms::Get(ms::kTotalTimePlayStarts), 1));
    // The hooks pointer is taken now, while rateView is read when the delay ends.
    PlayHooks* h = hooks;
    DelayDoFunction(0.1f, [this, h] {
        h->CallRate();
        if (rateView != nullptr)
            rateView->CallRate();
    });
    // Reading and checking a level happen in LevelSession before this call, so no failure is left
    // to report.
    return true;
}

// ---------------------------------------------------------------- skins

void GameplayManager::ChangeTube() {
    if (IsWinScreenShown() || hooks->IsWinPopupShown() || isWinning || !hasBoard)
        return;
    if (IsBoardBusy()) {
        // However many skin changes arrive while the board is busy, the one flag leads to one
        // rebuild.
        rebuildPending_ = true;  // runs once the board is quiet
        return;
    }
    RunRebuild();
}

// Init() reads back the record stored just before it; the other way round it would restore an
// older board. If Init() finds the record unusable, the present board stays.
void GameplayManager::RunRebuild() {
    StoreResumeRecord(BuildResumeRecord());
    Init();
}

// The argument order turns round here: PickSkin takes the type first, then the index.
void GameplayManager::ChangeBottle(int index, int type) {
    tubeTemplate = PickSkin(tubeTemplates.pages, type, index);
}

// Lids are repainted on the live tubes, so unlike ChangeTube this needs no rebuild and no quiet
// board.
void GameplayManager::ChangeLid() {
    for (BottleControl* b : bottleControls)
        b->ChangeLidImage();
}

void GameplayManager::SetColourSymbols(bool on) {
    colourSymbols_ = on;
    for (BottleControl* b : bottleControls)
        b->RefreshMarks();  // places (or hides) the symbols with the marks
}

std::string GameplayManager::ChangeLidImage(engine::NodeId img) {
    const std::string& picture =
        PickSkin(sprLid, ms::Get(ms::kTypeWaterSelect), ms::Get(ms::kIndexWaterSelect));
    // A missing node or image only skips the drawing; the caller still gets the picture's name.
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
    if (BgControl* bg = background.Get())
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
    // Without this the older timer would hide the newer text: with messages at 0 s and 2 s, the
    // second would vanish at 2.5 s instead of 4.5 s.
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

// The win is handled in two stages: a finished tube runs CheckEndBool, and CheckEndGame follows
// when a tube comes to rest.
void GameplayManager::OnTubeFinished(BottleControl&) {
    tutorialDirector_.OnTubeFinished();
    CheckEndBool();
}

void GameplayManager::OnTubeAtRest(BottleControl&) {
    CheckEndGame();
}

// ---------------------------------------------------------------- board model

engine::Color GameplayManager::GetColor(int32_t id) const {
    // The palette depends on typeLevel, so StartLevel sets that before it lays out the tubes.
    // Channels go from 0..255 to 0..1, for example 51 to 0.2.
    const Color c = colors.GetColor(id, typeLevel);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Reads the level record, not the board, which is why a rebuild must leave curentLevel alone. The
// namespace qualifier is needed because this member hides the free function of the same name.
int32_t GameplayManager::GetIdHidden(int indexBottle, int indexColor) const {
    return gameplay::GetIdHidden(curentLevel, indexBottle, indexColor);
}

engine::Color GameplayManager::GetColorHidden(int indexBottle, int indexColor) const {
    return GetColor(GetIdHidden(indexBottle, indexColor));
}

bool GameplayManager::IsWinScreenShown() const {
    return winScreen != nullptr && winScreen->shown();
}

// ---------------------------------------------------------------- HUD

void GameplayManager::ShowBusyMessage() {
    // Goes to the HUD's own display, so messageText and its hide timer are not touched.
    if (uiControl != nullptr)
        uiControl->ActiveBlockAds(kBusyMessage);
    lastMessage = kBusyMessage;
}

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

}  // namespace gameplay
