#include "play/session/boosters.h"

#include <algorithm>
#include <charconv>

#include "base/saturate.h"
#include "core/constants.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "profile/ticks.h"
#include "profile/user_data_manager.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {

constexpr int64_t kX3Ticks = 30LL * 60 * meta::kTicksPerSecond;

// "time_x3" as ticks; empty or not a number reads as none.
std::optional<int64_t> ParseTicks(const std::string& text) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<int64_t> StoredX3End() {
    return ParseTicks(core::Settings().GetString(std::string(ms::kTimeX3.key),
                                                 std::string(ms::kTimeX3.defaultValue)));
}

}  // namespace

// ---------------------------------------------------------------- rewarded ads

void Boosters::RequestReward(const char* placement, std::function<void()> action, bool boardBound) {
    // The serial is data, not lifetime: a reward for a board since replaced
    // is not applied to the new one.
    const uint32_t serial = gm_.boardSerial();
    auto grant = [this, serial, boardBound, action = std::move(action)] {
        if (!boardBound) {
            action();
            return;
        }
        if (serial != gm_.boardSerial() || gm_.isWinning) {
            gm_.RefreshHudCounters();
            return;
        }
        if (gm_.IsBoardBusy()) {
            // Runs once the pours under way have ended (Update).
            pendingReward_ = PendingReward{serial, action};
            return;
        }
        action();
    };
    gm_.hooks->ShowRewardAds(nullptr, gm_.engine().Bind(gm_.node(), std::move(grant)), placement);
}

void Boosters::Update() {
    if (!pendingReward_ || gm_.IsBoardBusy())
        return;
    PendingReward p = std::move(*pendingReward_);
    pendingReward_.reset();
    if (p.serial == gm_.boardSerial() && !gm_.isWinning)
        p.action();
    else
        gm_.RefreshHudCounters();
}

// ---------------------------------------------------------------- hint

void Boosters::HintBtn() {
    gm_.OpenAudioButton();
    if (gm_.isHinting) {
        // A second tap leaves hint mode without pouring.
        CloseHint();
        return;
    }
    if (gm_.isWinning)
        return;
    if (gm_.IsBoardBusy()) {
        gm_.ShowBusyMessage();
        return;
    }
    if (ms::Get(ms::kAmountHint) <= 0) {
        RequestReward(core::Constants::RA_HINT, [this] {
            ms::Set(ms::kAmountHint, base::AddSaturated(ms::Get(ms::kAmountHint), 1));
            gm_.RefreshHudCounters();
            EnterHint();
        });
        return;
    }
    EnterHint();
}

void Boosters::EnterHint() {
    if (!gm_.isHinting)
        useItemBeforeHint_ = ms::Get(ms::kIsUseItem);
    gm_.isHinting = true;
    if (gm_.uiControl != nullptr)
        gm_.uiControl->ActiveHintUI();
    gm_.engine().SetActive(gm_.objActiveHint, true);
    ms::Set(ms::kIsUseItem, 1);
}

void Boosters::CloseHint() {
    // Hint mode left without its pour used nothing: the level's booster flag
    // goes back to what it was (a hint pour forgets the old value first).
    if (gm_.isHinting && useItemBeforeHint_)
        ms::Set(ms::kIsUseItem, *useItemBeforeHint_);
    useItemBeforeHint_.reset();
    gm_.isHinting = false;
    if (gm_.uiControl != nullptr)
        gm_.uiControl->DeactiveHintUI();
    gm_.OpenAudioButton();
    gm_.engine().SetActive(gm_.objActiveHint, false);
}

void Boosters::EndHintForNewBoard(bool rebuild) {
    if (rebuild && gm_.isHinting && useItemBeforeHint_)
        ms::Set(ms::kIsUseItem, *useItemBeforeHint_);
    useItemBeforeHint_.reset();
    gm_.isHinting = false;
    if (gm_.uiControl != nullptr)
        gm_.uiControl->DeactiveHintUI();
    gm_.engine().SetActive(gm_.objActiveHint, false);
}

void Boosters::OnPourMade() {
    if (!gm_.isHinting)
        return;
    const int hints = ms::Get(ms::kAmountHint);
    if (hints > 0) {
        ms::Set(ms::kAmountHint, hints - 1);
        gm_.RefreshHudCounters();
    }
    useItemBeforeHint_.reset();  // the hint was used: "is_use_item" stays 1
    CloseHint();
}

// ---------------------------------------------------------------- undo

void Boosters::Undo() {
    gm_.OpenAudioButton();
    if (gm_.structUndo.listUndo.empty() || gm_.isWinning)
        return;
    if (gm_.IsBoardBusy()) {
        gm_.ShowBusyMessage();
        return;
    }
    if (ms::Get(ms::kAmountUndo) <= 0) {
        RequestReward(core::Constants::RA_UNDO, [this] {
            if (gm_.structUndo.listUndo.empty()) {
                gm_.RefreshHudCounters();
                return;
            }
            gm_.UndoStep();
            gm_.RefreshHudCounters();
        });
        return;
    }
    ms::Set(ms::kAmountUndo, ms::Get(ms::kAmountUndo) - 1);
    gm_.UndoStep();
    gm_.RefreshHudCounters();
}

// ---------------------------------------------------------------- extra tube

void Boosters::AddBottleAds() {
    gm_.OpenAudioButton();
    if (gm_.isWinning)
        return;
    if (gm_.IsBoardBusy()) {
        gm_.ShowBusyMessage();
        return;
    }
    if (!gm_.CanGrowExtraTube())
        return;
    auto grant = [this] {
        if (!gm_.CanGrowExtraTube()) {
            gm_.RefreshHudCounters();  // another reward reached the limit first
            return;
        }
        ms::Set(ms::kUseBonusBottle, 1);
        ms::Set(ms::kIsUseItem, 1);
        if (gm_.HasExtraTube())
            gm_.bottleControls.back()->AddSize();
        else
            gm_.AddExtraTube(1);
        gm_.RefreshHudCounters();
        if (gm_.uiControl != nullptr)
            gm_.uiControl->DeactiveNotiTube();
    };
    // Extra tubes won in a reward chest are spent before an ad is asked for.
    if (const int won = ms::Get(ms::kAmountExtraTube); won > 0) {
        ms::Set(ms::kAmountExtraTube, won - 1);
        grant();
        return;
    }
    RequestReward(core::Constants::RA_EXTRA_TUBE, std::move(grant));
}

// ---------------------------------------------------------------- skip

void Boosters::SkipLevel() {
    if (gm_.isWinning || gm_.IsWinScreenShown())
        return;  // the win already moved progress on: a skip now would skip N+1
    RequestReward(core::Constants::RA_SKIPLEVEL, [this] { RunSkip(); });
}

void Boosters::RunSkip() {
    core::SettingsBatch batch;
    batch.SetInt(std::string(ms::kAmountLose.key), 0);
    batch.SetInt(std::string(ms::kAmountLoseNotiTube.key), 0);
    batch.SetInt(std::string(ms::kUseBonusBottle.key), 0);
    batch.SetString(std::string(ms::kCurrentLevelSave.key), "");
    gm_.OpenAudioButton();
    if (gm_.recordsProgress) {
        const int current = std::clamp(ms::Get(ms::kCurrentLevel), 1, meta::kMaxLevelNumber);
        const int next = std::min(current + 1, meta::kMaxLevelNumber);
        int highest = ms::Get(ms::kHighestLevel);
        if (current == highest) {
            highest = next;
            batch.SetInt(std::string(ms::kHighestLevel.key), highest);
        }
        batch.SetInt(std::string(ms::kCurrentLevel.key), next);
        // A level won before (replayed from the map) keeps its badge; a
        // level never won starts over with no badge, counts or file.
        if (gm_.levels() != nullptr && gm_.mapChil.indexLEvelMap < 0)
            gm_.levels()->AddOrChangeData(MapChil{}, gm_.levelNumber, &batch);
        core::Settings().Apply(batch);
        UserDataManager::Instance().FollowProgress(highest);
        gm_.Init(ms::Get(ms::kCurrentLevel));
        return;
    }
    core::Settings().Apply(batch);
    gm_.LoadLevelCheat(gm_.curentLevel, false);
}

// ---------------------------------------------------------------- triple speed

void Boosters::ShowAdsX3Time() {
    gm_.OpenAudioButton();
    RequestReward(
        core::Constants::RA_X3_TIME, [this] { StartX3(); }, false);
}

void Boosters::StartX3() {
    const int64_t now = gm_.nowTicks();
    const std::optional<int64_t> stored = StoredX3End();
    int64_t end = stored && *stored > now ? *stored : now;
    end += kX3Ticks;
    core::Settings().SetString(std::string(ms::kTimeX3.key), std::to_string(end));
    RunX3Until(end, now);
}

void Boosters::RestoreX3() {
    // A paid period outlives the launch it was bought in: a level start picks
    // up one still running (the label shows what is left of it).
    if (gm_.isX3Time && x3Left_ > 0)
        return;
    const int64_t now = gm_.nowTicks();
    const std::optional<int64_t> stored = StoredX3End();
    if (stored && *stored - now >= meta::kTicksPerSecond)
        RunX3Until(*stored, now);
}

void Boosters::RunX3Until(int64_t end, int64_t now) {
    gm_.isX3Time = true;
    engine::Engine& e = gm_.engine();
    e.tasks().Cancel(x3Task_);
    // Whole seconds, at most a day's worth: a stored end far ahead (a clock
    // set back) cannot overflow the count.
    constexpr int64_t kMaxSeconds = 24LL * 3600;
    x3Left_ = static_cast<int>(std::min((end - now) / meta::kTicksPerSecond, kMaxSeconds));
    if (gm_.uiControl != nullptr)
        gm_.uiControl->ShowTimeX3(x3Left_);
    x3Task_ = e.tasks().After(gm_.node(), 1.0f, [this] { TickX3(); });
}

void Boosters::TickX3() {
    --x3Left_;
    if (gm_.uiControl != nullptr)
        gm_.uiControl->ShowTimeX3(x3Left_);
    if (x3Left_ <= 0)
        return;
    x3Task_ = gm_.engine().tasks().After(gm_.node(), 1.0f, [this] { TickX3(); });
}

}  // namespace gameplay
