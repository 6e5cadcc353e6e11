#include "play/session/data_level_manager.h"

#include <algorithm>
#include <random>

#include "base/log.h"
#include "base/resources.h"
#include "core/settings_store.h"
#include "level/struct_level.h"
#include "profile/progress.h"
#include "profile/settings_keys.h"

namespace gameplay {

RandomInt DefaultRandomInt() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*engine); };
}

DataLevelManagerObject::DataLevelManagerObject() : manager_(std::make_unique<DataLevelManager>()) {}

void DataLevelManagerObject::Awake() {
    manager_->Awake();
}

void DataLevelManagerObject::Start() {
    manager_->Init();
}

void DataLevelManager::Awake() {
    meta::RepairProgress();
    auto& s = core::Settings();
    if (!s.HasKey(meta::settings::KeyOf(meta::settings::kCurrentLevel), core::ValueType::Int)) {
        s.SetInt(meta::settings::KeyOf(meta::settings::kCurrentLevel),
                 s.GetInt(meta::settings::KeyOf(meta::settings::kHighestLevel), 1));
    }
}

void DataLevelManager::Init() {
    auto& s = core::Settings();
    const std::string text = s.GetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), "");
    dataLevelUse_ = DataLevelUse{};
    if (!text.empty()) {
        auto parsed = base::ParseRecord<DataLevelUse>(text);
        if (parsed) {
            dataLevelUse_ = std::move(*parsed);
        } else {
            // Keep the unreadable text aside so the next save does not destroy it.
            const std::string aside(meta::settings::kDataLevelUserUnreadable.key);
            s.SetString(aside, text);
            base::log::Error(
                "level records: \"{}\" does not parse ({}); starting empty, the old text is kept "
                "under \"{}\"",
                meta::settings::KeyOf(meta::settings::kDataLevelUser), parsed.error(), aside);
        }
    }
    auto& list = dataLevelUse_.mapChils;
    if (list.size() > static_cast<size_t>(meta::kMaxLevelNumber)) {
        // Records past the last level number belong to no level a player reaches.
        const std::string aside =
            std::string(meta::settings::KeyOf(meta::settings::kDataLevelUser)) + ".unreadable";
        s.SetString(aside, text);
        base::log::Error(
            "level records: \"{}\" holds {} records, more than the {} level numbers; keeping the "
            "first {}, the old text is kept under \"{}\"",
            meta::settings::KeyOf(meta::settings::kDataLevelUser), list.size(),
            meta::kMaxLevelNumber, meta::kMaxLevelNumber, aside);
        list.resize(static_cast<size_t>(meta::kMaxLevelNumber));
        SaveData();
    }
    const int highest = std::min(s.GetInt(meta::settings::KeyOf(meta::settings::kHighestLevel), 0),
                                 meta::kMaxLevelNumber);
    if (static_cast<int>(list.size()) < highest) {
        list.resize(static_cast<size_t>(highest));
        SaveData();
    }
}

void DataLevelManager::SaveData(core::SettingsBatch* batch) {
    const std::string text = base::WriteRecord(dataLevelUse_);
    if (batch != nullptr)
        batch->SetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), text);
    else
        core::Settings().SetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), text);
}

bool DataLevelManager::CheckInList(int index) const {
    return index >= 0 && index < static_cast<int>(dataLevelUse_.mapChils.size());
}

MapChil* DataLevelManager::GetMapChil(int index) {
    return CheckInList(index) ? &dataLevelUse_.mapChils[static_cast<size_t>(index)] : nullptr;
}

void DataLevelManager::AddOrChangeData(const MapChil& mapChil, int index,
                                       core::SettingsBatch* batch) {
    if (!meta::IsValidLevelNumber(index)) {
        base::log::Error("level records: AddOrChangeData({}) needs a level number from 1 to {}",
                         index, meta::kMaxLevelNumber);
        return;
    }
    auto& list = dataLevelUse_.mapChils;
    if (static_cast<int>(list.size()) < index)
        list.resize(static_cast<size_t>(index));
    list[static_cast<size_t>(index - 1)] = mapChil;
    SaveData(batch);
}

LevelChoice ChooseLevelFile(DataLevelManager& manager, int levelNumber, const RandomInt& random) {
    if (levelNumber < 1) {
        base::log::Error("level choice: level number {} is below 1; using level 1", levelNumber);
        levelNumber = 1;
    } else if (levelNumber > meta::kMaxLevelNumber) {
        base::log::Error("level choice: level number {} is beyond the last level {}; using it",
                         levelNumber, meta::kMaxLevelNumber);
        levelNumber = meta::kMaxLevelNumber;
    }
    auto ownFile = [&] {
        return levelNumber <= kLastOwnFileLevel ? levelNumber : random(kReusedFirst, kReusedLast);
    };
    auto exists = [](int fileIndex) {
        return !base::resources::Locate(level::PackedLevelPath(fileIndex)).empty();
    };
    LevelChoice choice;
    if (const MapChil* stored = manager.GetMapChil(levelNumber - 1))
        choice.mapChil = *stored;
    if (choice.mapChil.indexLevel == -1) {
        choice.mapChil.indexLevel = ownFile();
    } else if (!exists(choice.mapChil.indexLevel)) {
        // A record naming a file the pack does not have (a damaged or older
        // record) would leave the level unplayable at every launch.
        const int fallback = ownFile();
        if (exists(fallback)) {
            base::log::Error(
                "level choice: the record of level {} names level file {}, which does not "
                "exist; using level file {}",
                levelNumber, choice.mapChil.indexLevel, fallback);
            choice.mapChil.indexLevel = fallback;
        }
    }
    manager.AddOrChangeData(choice.mapChil, levelNumber);
    choice.indexLevel = choice.mapChil.indexLevel;
    choice.path = level::PackedLevelPath(choice.indexLevel);
    return choice;
}

}  // namespace gameplay
