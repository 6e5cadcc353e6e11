// The play controller's boosters (hint, undo, extra tube, skip, triple
// speed), the HUD and tutorial glue, and the ways out of a level (replay,
// skip, back to main).
#include <algorithm>
#include <charconv>

#include "core/constants.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "play/model/board_layout.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "play/model/resume_record.h"
#include "play/session/tutorials.h"
#include "profile/data_constant.h"
#include "widgets/loading_control.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "profile/user_data_manager.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {

int GetInt(const ms::IntSetting& s) {
    return core::Settings().GetInt(std::string(s.key), s.defaultValue);
}
void SetInt(const ms::IntSetting& s, int v) {
    core::Settings().SetInt(std::string(s.key), v);
}

constexpr const char* kBusyMessage = "Wait for the water to finish pouring!";
constexpr int64_t kX3Ticks = 30LL * 60 * meta::kTicksPerSecond;

DataConstant Thresholds() {
    return DataConstant::instance != nullptr ? *DataConstant::instance : DataConstant::Load();
}

// "time_x3" as ticks; empty or not a number reads as none.
std::optional<int64_t> ParseTicks(const std::string& text) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size())
        return std::nullopt;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- rewarded ads

void GameplayManager::RequestReward(const char* placement, std::function<void()> action,
                                    bool boardBound) {
    // The serial is data, not lifetime: a reward for a board since replaced
    // is not applied to the new one.
    const uint32_t serial = boardSerial_;
    auto grant = [this, serial, boardBound, action = std::move(action)] {
        if (!boardBound) {
            action();
            return;
        }
        if (serial != boardSerial_ || isWinning) {
            RefreshHudCounters();
            return;
        }
        if (IsBoardBusy()) {
            // Runs once the pours under way have ended (Update).
            pendingReward_ = PendingReward{serial, action};
            return;
        }
        action();
    };
    hooks->ShowRewardAds(nullptr, engine().Bind(node(), std::move(grant)), placement);
}

void GameplayManager::ShowBusyMessage() {
    if (uiControl != nullptr)
        uiControl->ActiveBlockAds(kBusyMessage);
    lastMessage = kBusyMessage;
}

// ---------------------------------------------------------------- hint

void GameplayManager::HintBtn() {
    OpenAudioButton();
    if (isHinting) {
        // A second tap leaves hint mode without pouring.
        CloseHint();
        return;
    }
    if (isWinning)
        return;
    if (IsBoardBusy()) {
        ShowBusyMessage();
        return;
    }
    if (GetInt(ms::kAmountHint) <= 0) {
        RequestReward(core::Constants::RA_HINT, [this] {
            SetInt(ms::kAmountHint, GetInt(ms::kAmountHint) + 1);
            RefreshHudCounters();
            EnterHint();
        });
        return;
    }
    EnterHint();
}

void GameplayManager::EnterHint() {
    if (!isHinting)
        useItemBeforeHint_ = GetInt(ms::kIsUseItem);
    isHinting = true;
    if (uiControl != nullptr)
        uiControl->ActiveHintUI();
    engine().SetActive(objActiveHint, true);
    SetInt(ms::kIsUseItem, 1);
}

void GameplayManager::CloseHint() {
    // Hint mode left without its pour used nothing: the level's booster flag
    // goes back to what it was (a hint pour forgets the old value first).
    if (isHinting && useItemBeforeHint_)
        SetInt(ms::kIsUseItem, *useItemBeforeHint_);
    useItemBeforeHint_.reset();
    isHinting = false;
    if (uiControl != nullptr)
        uiControl->DeactiveHintUI();
    OpenAudioButton();
    engine().SetActive(objActiveHint, false);
}

// ---------------------------------------------------------------- undo

void GameplayManager::Undo() {
    OpenAudioButton();
    if (structUndo.listUndo.empty() || isWinning)
        return;
    if (IsBoardBusy()) {
        ShowBusyMessage();
        return;
    }
    if (GetInt(ms::kAmountUndo) <= 0) {
        RequestReward(core::Constants::RA_UNDO, [this] {
            if (structUndo.listUndo.empty()) {
                RefreshHudCounters();
                return;
            }
            UndoStep();
            RefreshHudCounters();
        });
        return;
    }
    SetInt(ms::kAmountUndo, GetInt(ms::kAmountUndo) - 1);
    UndoStep();
    RefreshHudCounters();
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

void GameplayManager::AddBottleAds() {
    OpenAudioButton();
    if (isWinning)
        return;
    if (IsBoardBusy()) {
        ShowBusyMessage();
        return;
    }
    if (!CanGrowExtraTube())
        return;
    RequestReward(core::Constants::RA_EXTRA_TUBE, [this] {
        if (!CanGrowExtraTube()) {
            RefreshHudCounters();  // another reward reached the limit first
            return;
        }
        SetInt(ms::kUseBonusBottle, 1);
        SetInt(ms::kIsUseItem, 1);
        if (HasExtraTube())
            bottleControls.back()->AddSize();
        else
            AddExtraTube(1);
        RefreshHudCounters();
        if (uiControl != nullptr)
            uiControl->DeactiveNotiTube();
    });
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
    if (tutorials.tutorial1 != nullptr && tutorials.tutorial1->shown())
        InitTutorialLevel1();  // the lifted tube went down: the hand is back at step 1
}

// ---------------------------------------------------------------- skip

void GameplayManager::SkipLevel() {
    if (isWinning || IsWinScreenShown())
        return;  // the win already moved progress on: a skip now would skip N+1
    RequestReward(core::Constants::RA_SKIPLEVEL, [this] { RunSkip(); });
}

void GameplayManager::RunSkip() {
    core::SettingsBatch batch;
    batch.SetInt(std::string(ms::kAmountLose.key), 0);
    batch.SetInt(std::string(ms::kAmountLoseNotiTube.key), 0);
    batch.SetInt(std::string(ms::kUseBonusBottle.key), 0);
    batch.SetString(std::string(ms::kCurrentLevelSave.key), "");
    OpenAudioButton();
    if (recordsProgress) {
        const int current = std::clamp(GetInt(ms::kCurrentLevel), 1, meta::kMaxLevelNumber);
        const int next = std::min(current + 1, meta::kMaxLevelNumber);
        int highest = GetInt(ms::kHighestLevel);
        if (current == highest) {
            highest = next;
            batch.SetInt(std::string(ms::kHighestLevel.key), highest);
        }
        batch.SetInt(std::string(ms::kCurrentLevel.key), next);
        // A level won before (replayed from the map) keeps its badge; a
        // level never won starts over with no badge, counts or file.
        if (DataLevelManager::instance != nullptr && mapChil.indexLEvelMap < 0)
            DataLevelManager::instance->AddOrChangeData(MapChil{}, levelNumber, &batch);
        core::Settings().Apply(batch);
        UserDataManager::Instance().FollowProgress(highest);
        Init(GetInt(ms::kCurrentLevel));
        return;
    }
    core::Settings().Apply(batch);
    LoadLevelCheat(curentLevel, false);
}

// ---------------------------------------------------------------- triple speed

void GameplayManager::ShowAdsX3Time() {
    OpenAudioButton();
    RequestReward(
        core::Constants::RA_X3_TIME, [this] { StartX3(); }, false);
}

namespace {

std::optional<int64_t> StoredX3End() {
    return ParseTicks(core::Settings().GetString(std::string(ms::kTimeX3.key),
                                                 std::string(ms::kTimeX3.defaultValue)));
}

}  // namespace

void GameplayManager::StartX3() {
    const int64_t now = nowTicks();
    const std::optional<int64_t> stored = StoredX3End();
    int64_t end = stored && *stored > now ? *stored : now;
    end += kX3Ticks;
    core::Settings().SetString(std::string(ms::kTimeX3.key), std::to_string(end));
    RunX3Until(end, now);
}

void GameplayManager::RestoreX3() {
    // A paid period outlives the launch it was bought in: a level start picks
    // up one still running (the label shows what is left of it).
    if (isX3Time && x3Left_ > 0)
        return;
    const int64_t now = nowTicks();
    const std::optional<int64_t> stored = StoredX3End();
    if (stored && *stored - now >= meta::kTicksPerSecond)
        RunX3Until(*stored, now);
}

void GameplayManager::RunX3Until(int64_t end, int64_t now) {
    isX3Time = true;
    engine().tasks().Cancel(x3Task_);
    // Whole seconds, at most a day's worth: a stored end far ahead (a clock
    // set back) cannot overflow the count.
    constexpr int64_t kMaxSeconds = 24LL * 3600;
    x3Left_ = static_cast<int>(std::min((end - now) / meta::kTicksPerSecond, kMaxSeconds));
    if (uiControl != nullptr)
        uiControl->ShowTimeX3(x3Left_);
    x3Task_ = engine().tasks().After(node(), 1.0f, [this] { TickX3(); });
}

void GameplayManager::TickX3() {
    --x3Left_;
    if (uiControl != nullptr)
        uiControl->ShowTimeX3(x3Left_);
    if (x3Left_ <= 0)
        return;
    x3Task_ = engine().tasks().After(node(), 1.0f, [this] { TickX3(); });
}

// ---------------------------------------------------------------- replay and back to main

void GameplayManager::Replay() {
    if (isWinning || IsWinScreenShown())
        return;  // between the win and Next the level's record is already written
    // The serial is data: a replay asked for on an older board is not done to a newer one.
    const uint32_t serial = boardSerial_;
    auto replay = [this, serial] {
        if (serial != boardSerial_ || isWinning)
            return;
        const DataConstant c = Thresholds();
        const int highest = GetInt(ms::kHighestLevel);
        const bool normal = typeGameplay == TypeGameplay::normal;
        core::SettingsBatch batch;
        if (normal && highest >= c.levelCheckSkipLevel)
            batch.SetInt(std::string(ms::kAmountLose.key), GetInt(ms::kAmountLose) + 1);
        if (highest >= c.levelNotiTube)
            batch.SetInt(std::string(ms::kAmountLoseNotiTube.key),
                         GetInt(ms::kAmountLoseNotiTube) + 1);
        batch.SetInt(std::string(ms::kUseBonusBottle.key), 0);
        batch.SetString(std::string(ms::kCurrentLevelSave.key), "");
        if (normal && recordsProgress && DataLevelManager::instance != nullptr) {
            ++mapChil.countLose;
            DataLevelManager::instance->AddOrChangeData(mapChil, levelNumber, &batch);
        }
        core::Settings().Apply(batch);
        OpenAudioButton();
        if (recordsProgress)
            Init(GetInt(ms::kCurrentLevel));
        else
            LoadLevelCheat(curentLevel, false);
    };
    hooks->ShowInterstitialAds(engine().Bind(node(), std::move(replay)),
                               core::Constants::FULL_REPLAY, false);
}

void GameplayManager::BackToMain() {
    OpenAudioButton();
    const uint32_t serial = boardSerial_;
    auto leave = [this, serial] {
        if (serial != boardSerial_)
            return;
        auto restart = [this] {
            typeGameplay = TypeGameplay::normal;
            if (winScreen != nullptr)
                winScreen->Hide();
            SetInt(ms::kUseBonusBottle, 0);
            ClearResumeRecord();
            if (recordsProgress)
                Init(GetInt(ms::kCurrentLevel));
            else
                LoadLevelCheat(curentLevel, false);
        };
        // The loading curtain covers the restart (built on first use, above
        // the scene); it outlives the scene, so the restart is bound too.
        auto* curtain = engine().FindObjectOfType<meta::LoadingControl>(true);
        if (curtain == nullptr)
            curtain = meta::BuildLoadingControl(engine());
        if (curtain != nullptr)
            curtain->Open(engine().Bind(node(), std::move(restart)));
        else
            restart();
    };
    hooks->ShowInterstitialAds(engine().Bind(node(), std::move(leave)),
                               core::Constants::FULL_BACKHOME, false);
}

// ---------------------------------------------------------------- HUD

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

// ---------------------------------------------------------------- tutorials

void GameplayManager::CheckTutorial() {
    if (tutorials.tutorialTube == nullptr || uiControl == nullptr)
        return;
    if (GetInt(ms::kCurrentLevel) != Thresholds().levelTutorialTube ||
        GetInt(ms::kIsTutorialTube) != 0 || !recordsProgress)
        return;
    const engine::Vec2 pos = uiControl->CallTutorialTube();
    tutorials.tutorialTube->follow = uiControl->extraTubeButton();
    // The serial is data: the guide's tap for an older board adds no tube to this one.
    const uint32_t serial = boardSerial_;
    tutorials.tutorialTube->Init(pos, engine().Bind(node(), [this, serial] {
        if (serial != boardSerial_ || isWinning)
            return;
        SetInt(ms::kUseBonusBottle, 1);
        SetInt(ms::kIsTutorialTube, 1);
        AddExtraTube(count);
        RefreshHudCounters();
        if (uiControl != nullptr)
            uiControl->DeactiveNotiTube();
        tutorials.tutorialTube->Close();
    }));
    PlaceTutorialTubeText();
}

void GameplayManager::PlaceTutorialTubeText() {
    engine::Engine& e = engine();
    TutorialControl* t = tutorials.tutorialTube;
    if (bottleControls.empty() || !e.IsAlive(t->txt))
        return;
    // The board's extent in canvas units (tube views stand at their glass's centre).
    const float half = highBottle * 0.5f / scale;
    float top = -1e9f, bottom = 1e9f;
    for (const BottleControl* b : bottleControls) {
        const float y = e.WorldPosition(b->node()).y;
        top = std::max(top, y + half);
        bottom = std::min(bottom, y - half);
    }
    const float barBottom =
        e.WorldPosition(uiControl->levelLabel()).y - e.Size(uiControl->levelLabel()).y / 2;
    const float handTop =
        e.WorldPosition(t->trsHand).y + e.Size(t->trsHand).y / 2 + kHandBobReach + kHandTextGap;
    const float y =
        TutorialTextY(barBottom, top, bottom, handTop, e.Size(t->txt).y + 2 * kHandTextGap);
    t->PlaceText({0, y});  // across the middle of the screen
}

void GameplayManager::StartLevelGuides() {
    if (tutorials.tutorial1 != nullptr) {
        if (indexLevel == 1)
            InitTutorialLevel1();
        else
            tutorials.tutorial1->Close();
    }
    if (tutorials.tutorial2 != nullptr) {
        if (indexLevel == 2)
            tutorials.tutorial2->Init1(BoardHasEmptyTube());
        else
            tutorials.tutorial2->Close();
    }
    DeActiveCheckLevel2();
}

namespace {

// Under tube `i`, in the board's frame (the guide scales with the board).
engine::Vec2 UnderTube(const BottleControl& b, float highBottle) {
    return {b.startPosition.x, b.startPosition.y - (highBottle * 0.5f + 50)};
}

}  // namespace

void GameplayManager::InitTutorialLevel1() {
    Tutorial1Control* t = tutorials.tutorial1;
    if (t == nullptr || indexLevel != 1)
        return;
    if (bottleControls.empty()) {
        t->Close();
        return;
    }
    t->Init1(UnderTube(*bottleControls[0], highBottle));
    engine().SetLocalScale(t->hand, {scale, scale});
}

void GameplayManager::InitTutorialLevel2() {
    Tutorial1Control* t = tutorials.tutorial1;
    if (t == nullptr || indexLevel != 1)
        return;
    // A file with one tube has no second tube to point at.
    if (bottleControls.size() < 2) {
        t->Close();
        return;
    }
    t->Init2(UnderTube(*bottleControls[1], highBottle));
    engine().SetLocalScale(t->hand, {scale, scale});
}

bool GameplayManager::BoardHasEmptyTube() const {
    return std::any_of(bottleControls.begin(), bottleControls.end(),
                       [](const BottleControl* b) { return b->CheckNullWater(); });
}

void GameplayManager::InitTutorialLevel4() {
    if (tutorials.tutorial2 != nullptr && indexLevel == 2)
        tutorials.tutorial2->Init2();
}

void GameplayManager::CheckTutorialLevel2(BottleControl* bt, int index) {
    if (indexLevel != 2 || bt == nullptr)
        return;
    (void)index;
    engine::Engine& e = engine();
    const int32_t c = TopColour(bt->idWater);
    size_t nextCheck = 0, nextX = 0;
    for (BottleControl* j : bottleControls) {
        if (j == bt)
            continue;
        const int mark = GuideMarkFor(j->idWater, c);
        if (mark == 0)
            continue;
        std::vector<engine::NodeId>& pool = mark > 0 ? checkRect : xRect;
        size_t& next = mark > 0 ? nextCheck : nextX;
        if (next >= pool.size())
            continue;  // the pool is used up: this tube gets none
        const engine::NodeId m = pool[next++];
        e.SetActive(m, true);
        e.SetLocalPosition(m,
                           {j->startPosition.x + 0, j->startPosition.y + highBottle * 0.5f + 100});
        e.SetLocalScale(m, {scale, scale});
    }
}

void GameplayManager::DeActiveCheckLevel2() {
    for (auto* pool : {&checkRect, &xRect}) {
        for (engine::NodeId m : *pool)
            engine().SetActive(m, false);
    }
}

}  // namespace gameplay
