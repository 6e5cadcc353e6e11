// The play controller's board growth (the extra tube), the HUD refresh and
// the ways out of a level (replay, back to main).
#include <algorithm>

#include "core/constants.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/model/board_layout.h"
#include "play/model/resume_record.h"
#include "play/session/gameplay_manager.h"
#include "profile/data_constant.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "widgets/loading_control.h"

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

DataConstant Thresholds() {
    return DataConstant::instance != nullptr ? *DataConstant::instance : DataConstant::Load();
}

}  // namespace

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

// ---------------------------------------------------------------- board queries

bool GameplayManager::BoardHasEmptyTube() const {
    return std::any_of(bottleControls.begin(), bottleControls.end(),
                       [](const BottleControl* b) { return b->CheckNullWater(); });
}

}  // namespace gameplay
