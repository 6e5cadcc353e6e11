/*
 * Turns a level number, a given level record or the stored resume record into a running board, and
 * moves progress on after a win. Each start checks that the level is playable before it touches
 * the manager's level fields, so a false return for an unreadable or unplayable level leaves the
 * old board in play. CallEndCheckLEvel must store the new current level before Next reads it.
 * Replay and BackToMain do their work in callbacks passed to the ad hook, and these give up when
 * the board has been replaced meanwhile.
 */
#include "play/session/level_session.h"

#include <algorithm>

#include "base/log.h"
#include "base/resources.h"
#include "base/saturate.h"
#include "core/constants.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/model/playable_level.h"
#include "play/model/resume_record.h"
#include "play/session/gameplay_manager.h"
#include "profile/data_constant.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "widgets/loading_control.h"

namespace gameplay {

namespace ms = meta::settings;

// ---------------------------------------------------------------- level start

void LevelSession::CallStart() {
    Init(ms::Get(ms::kCurrentLevel));
}

// Returns the choice by value and leaves the manager's level fields alone, so Init can still back
// out when the file proves unusable. Numbers below 1 count as level 1. The level number and the
// file index are kept apart because ChooseLevelFile may pick a file with another index.
LevelSession::RecordChoice LevelSession::ChooseRecord(int number) {
    RecordChoice c;
    c.levelNumber = std::max(1, number);
    if (gm_.levels() == nullptr) {
        base::log::Error(
            "GameplayManager: no DataLevelManager in the scene; level {} is played "
            "from its own file without a record",
            c.levelNumber);
        c.indexLevel = c.levelNumber;
        return c;
    }
    LevelChoice choice = ChooseLevelFile(*gm_.levels(), c.levelNumber, gm_.random);
    c.mapChil = choice.mapChil;
    c.indexLevel = choice.indexLevel;
    return c;
}

// The three fields change together: at a win mapChil is stored under levelNumber, so a mix of old
// and new would write one level's record to another.
void LevelSession::ApplyRecord(const RecordChoice& c) {
    gm_.levelNumber = c.levelNumber;
    gm_.indexLevel = c.indexLevel;
    gm_.mapChil = c.mapChil;
}

bool LevelSession::Init(int cLevel) {
    // Nothing of the running level changes until the new one has been read.
    const RecordChoice choice = ChooseRecord(cLevel);
    const std::string path = level::PackedLevelPath(choice.indexLevel);
    auto read = level::LoadPackedLevel(choice.indexLevel);
    // The check may look at the level only if the read succeeded. After a failed read this is just
    // a placeholder, and the log below takes the read's own error.
    base::Result<void> playable = read ? CheckPlayable(*read) : base::Result<void>{};
    if (!read || !playable) {
        // An empty result means the file was not found; the log then names the place under the
        // resource root where it was expected.
        const std::filesystem::path file = base::resources::Locate(path);
        base::log::Error("level start: level {} cannot be played from '{}' ({}): {}",
                         choice.levelNumber, path,
                         file.empty() ? (base::resources::Root() / path).string() : file.string(),
                         !read ? read.error() : playable.error());
        gm_.ShowMessage(fmt::format("Level {} could not be loaded.", choice.levelNumber));
        return false;
    }
    ApplyRecord(choice);
    // The level before may have been started from a file with recording off.
    gm_.recordsProgress = true;
    // Reported after ApplyRecord, so the index and play count are the new level's.
    gm_.hooks->LevelStatus(
        {"_start", "", std::to_string(gm_.indexLevel), std::to_string(gm_.mapChil.countPlay)});
    return gm_.StartLevel(*read, level::BoardFromLevel(*read), false);
}

bool LevelSession::LoadLevelCheat(const StructLevel& structLevel, bool record) {
    base::Result<void> ok = CheckPlayable(structLevel);
    // The number matters only when recording, since it then selects the stored record. A level
    // played without a record may carry a number outside the range.
    if (ok && record && !meta::IsValidLevelNumber(structLevel.no)) {
        ok = base::MakeError(fmt::format("its level number {} is outside 1..{}", structLevel.no,
                                         meta::kMaxLevelNumber));
    }
    if (!ok) {
        base::log::Error("level start: the given level record cannot be played: {}", ok.error());
        gm_.ShowMessage("This level could not be loaded.");
        return false;
    }
    if (record) {
        // Only the record and the file index come from this choice; the board below is still built
        // from the given level.
        ApplyRecord(ChooseRecord(structLevel.no));
    } else {
        // A level from a file is played as it is: no record is looked up or
        // stored and progress does not move. Its own number names it.
        RecordChoice c;
        c.levelNumber = structLevel.no;
        c.indexLevel = structLevel.no;
        // The fresh choice carries a default mapChil, so no counts from the previous level remain.
        ApplyRecord(c);
    }
    gm_.recordsProgress = record;
    gm_.hooks->LevelStatus(
        {"_start", "", std::to_string(gm_.indexLevel), std::to_string(gm_.mapChil.countPlay)});
    return gm_.StartLevel(structLevel, level::BoardFromLevel(structLevel), false);
}

bool LevelSession::Init() {
    auto stored = LoadResumeRecord();
    // Two cases end here: the outer result is empty when reading failed, the inner one when no
    // record is stored. The log tells them apart.
    if (!stored || !stored->has_value()) {
        base::log::Error(
            "rebuild: no usable resume record under \"currentLevel\" ({}); the "
            "board is kept as it is",
            stored ? "none stored" : stored.error());
        return false;
    }
    StruceLevelSave rec = std::move(**stored);
    if (auto ok = CheckPlayable(rec.structLevel, true); !ok) {
        base::log::Error("rebuild: the resume record cannot be played: {}", ok.error());
        return false;
    }
    // The manager is changed only from here on, once the record has passed the check.
    gm_.typeGameplay = rec.typeGameplay;
    // A level started from a file keeps the number, index and record it already has, because the
    // stored current level is not the one on the board.
    if (gm_.recordsProgress)
        ApplyRecord(ChooseRecord(ms::Get(ms::kCurrentLevel)));
    // Has to be in place before StartLevel, which with `rebuild` set leaves the history as it
    // finds it.
    gm_.structUndo = rec.structUndo;
    return gm_.StartLevel(rec.structLevel, BoardFromResume(rec), true);
}

// ---------------------------------------------------------------- progression

void LevelSession::CallEndCheckLEvel() {
    const bool usedItem = ms::Get(ms::kIsUseItem) != 0;
    // The draw uses the bounds 0 and 1 after a booster was used, 2 and 3 without one. It comes
    // before the return below, so a file level gets its value too, though it is not stored.
    gm_.mapChil.indexLEvelMap = usedItem ? gm_.random(0, 1) : gm_.random(2, 3);
    if (!gm_.recordsProgress)
        return;
    // The keys move together: a kill between two writes must not leave
    // "highest_level" past "current_level1".
    core::SettingsBatch batch;
    const int current = std::clamp(ms::Get(ms::kCurrentLevel), 1, meta::kMaxLevelNumber);
    // The record is the board's own level's, whatever "current_level1" says by now.
    const int won = std::clamp(gm_.levelNumber, 1, meta::kMaxLevelNumber);
    const int next = std::min(current + 1, meta::kMaxLevelNumber);  // the last level repeats
    int highest = ms::Get(ms::kHighestLevel);
    // The highest level moves only when the newest level was won: current 7 and highest 7 both
    // become 8, while current 3 with highest 7 gives 4 and leaves 7.
    if (current == highest) {
        highest = next;
        batch.SetInt(std::string(ms::kHighestLevel.key), highest);
    }
    batch.SetInt(std::string(ms::kCurrentLevel.key), next);
    // The record joins the same batch, so it is applied together with the progress keys.
    if (gm_.levels() != nullptr)
        gm_.levels()->AddOrChangeData(gm_.mapChil, won, &batch);
    core::Settings().Apply(batch);
    UserDataManager::Instance().FollowProgress(highest);
}

// CallEndCheckLEvel has already moved the stored level on, so it is read here without adding one.
// After a level started from a file, this leads to the player's stored level and turns recording
// on again.
void LevelSession::Next() {
    gm_.OpenAudioButton();
    if (gm_.winScreen != nullptr)
        gm_.winScreen->Hide();
    if (!Init(ms::Get(ms::kCurrentLevel)))
        gm_.ChangeToCanBack();  // the message shows; the old board stays playable
}

// ---------------------------------------------------------------- replay and back to main

void LevelSession::Replay() {
    if (gm_.isWinning || gm_.IsWinScreenShown())
        return;  // between the win and Next the level's record is already written
    // The serial is data: a replay asked for on an older board is not done to a newer one.
    const uint32_t serial = gm_.boardSerial();
    auto replay = [this, serial] {
        // Both conditions are tested again because the callback may run later: if serial 4 was
        // captured and a new board has made it 5, nothing happens, and a win in the meantime also
        // cancels the replay.
        if (serial != gm_.boardSerial() || gm_.isWinning)
            return;
        const DataConstant c = DataConstant::Current();
        const int highest = ms::Get(ms::kHighestLevel);
        const bool normal = gm_.typeGameplay == TypeGameplay::normal;
        core::SettingsBatch batch;
        // The two loss counters have separate rules: this one needs normal play and its own
        // threshold, the next only its threshold on the highest level.
        if (normal && highest >= c.levelCheckSkipLevel)
            batch.SetInt(std::string(ms::kAmountLose.key),
                         base::AddSaturated(ms::Get(ms::kAmountLose), 1));
        if (highest >= c.levelNotiTube)
            batch.SetInt(std::string(ms::kAmountLoseNotiTube.key),
                         base::AddSaturated(ms::Get(ms::kAmountLoseNotiTube), 1));
        batch.SetInt(std::string(ms::kUseBonusBottle.key), 0);
        batch.SetString(std::string(ms::kCurrentLevelSave.key), "");
        if (normal && gm_.recordsProgress && gm_.levels() != nullptr) {
            // Raised in the running copy first and then stored. Init below replaces mapChil with a
            // newly chosen one, so the count has to be in the batch by then.
            gm_.mapChil.countLose = base::AddSaturated(gm_.mapChil.countLose, 1);
            gm_.levels()->AddOrChangeData(gm_.mapChil, gm_.levelNumber, &batch);
        }
        // Must come before Init, which looks the level and its record up anew.
        core::Settings().Apply(batch);
        gm_.OpenAudioButton();
        // A file level has no stored number to start from, so the manager's own copy of its record
        // is played again, still without recording.
        if (gm_.recordsProgress)
            Init(ms::Get(ms::kCurrentLevel));
        else
            LoadLevelCheat(gm_.curentLevel, false);
    };
    // Bound to the manager's node because the ad can end after the scene is gone, and the callback
    // uses the manager.
    gm_.hooks->ShowInterstitialAds(gm_.engine().Bind(gm_.node(), std::move(replay)),
                                   core::Constants::FULL_REPLAY, false);
}

// Unlike Replay this is also allowed on a won board. Progress has moved on once CallEndCheckLEvel
// has run, so the restart then opens the next level; before a win it opens the current one again.
void LevelSession::BackToMain() {
    gm_.OpenAudioButton();
    const uint32_t serial = gm_.boardSerial();
    auto leave = [this, serial] {
        if (serial != gm_.boardSerial())
            return;
        auto restart = [this] {
            // Init with a level number does not set the gameplay type, so it is put back here.
            gm_.typeGameplay = TypeGameplay::normal;
            if (gm_.winScreen != nullptr)
                gm_.winScreen->Hide();
            ms::Set(ms::kUseBonusBottle, 0);
            ClearResumeRecord();
            if (gm_.recordsProgress)
                Init(ms::Get(ms::kCurrentLevel));
            else
                LoadLevelCheat(gm_.curentLevel, false);
        };
        // The loading curtain covers the restart (built on first use, above
        // the scene); it outlives the scene, so the restart is bound too.
        auto* curtain = gm_.engine().FindObjectOfType<meta::LoadingControl>(true);
        if (curtain == nullptr)
            curtain = meta::BuildLoadingControl(gm_.engine());
        // Without a curtain the restart still runs, at once and uncovered.
        if (curtain != nullptr)
            curtain->Open(gm_.engine().Bind(gm_.node(), std::move(restart)));
        else
            restart();
    };
    gm_.hooks->ShowInterstitialAds(gm_.engine().Bind(gm_.node(), std::move(leave)),
                                   core::Constants::FULL_BACKHOME, false);
}

}  // namespace gameplay
