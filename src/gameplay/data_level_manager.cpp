#include "gameplay/data_level_manager.h"

#include <random>

#include "base/log.h"
#include "core/settings_store.h"
#include "gameplay/store_keys.h"
#include "level/struct_level.h"
#include "meta/settings_keys.h"

namespace gameplay {

DataLevelManager* DataLevelManager::instance = nullptr;

RandomInt DefaultRandomInt() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*engine); };
}

DataLevelManager::~DataLevelManager() {
    if (instance == this)
        instance = nullptr;
}

void DataLevelManager::Awake() {
    instance = this;
    auto& s = core::Settings();
    if (!s.HasKey(keys::kCurrentLevel, core::ValueType::Int)) {
        s.SetInt(keys::kCurrentLevel, s.GetInt(keys::kHighestLevel, 1));
    }
}

void DataLevelManager::Init() {
    auto& s = core::Settings();
    const std::string text = s.GetString(keys::kDataLevelUser, "");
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
                keys::kDataLevelUser, parsed.error(), aside);
        }
    }
    const int highest = s.GetInt(keys::kHighestLevel, 0);
    auto& list = dataLevelUse_.mapChils;
    if (static_cast<int>(list.size()) < highest) {
        list.resize(static_cast<size_t>(highest));
        SaveData();
    }
}

void DataLevelManager::SaveData() {
    core::Settings().SetString(keys::kDataLevelUser, base::WriteRecord(dataLevelUse_));
}

bool DataLevelManager::CheckInList(int index) const {
    return index >= 0 && index < static_cast<int>(dataLevelUse_.mapChils.size());
}

MapChil* DataLevelManager::GetMapChil(int index) {
    return CheckInList(index) ? &dataLevelUse_.mapChils[static_cast<size_t>(index)] : nullptr;
}

void DataLevelManager::AddOrChangeData(const MapChil& mapChil, int index) {
    if (index < 1) {
        base::log::Error("level records: AddOrChangeData({}) needs a level number from 1", index);
        return;
    }
    auto& list = dataLevelUse_.mapChils;
    if (static_cast<int>(list.size()) < index)
        list.resize(static_cast<size_t>(index));
    list[static_cast<size_t>(index - 1)] = mapChil;
    SaveData();
}

LevelChoice ChooseLevelFile(DataLevelManager& manager, int levelNumber, const RandomInt& random) {
    if (levelNumber < 1) {
        base::log::Error("level choice: level number {} is below 1; using level 1", levelNumber);
        levelNumber = 1;
    }
    LevelChoice choice;
    if (const MapChil* stored = manager.GetMapChil(levelNumber - 1))
        choice.mapChil = *stored;
    if (choice.mapChil.indexLevel == -1) {
        choice.mapChil.indexLevel =
            levelNumber <= kLastOwnFileLevel ? levelNumber : random(kReusedFirst, kReusedLast);
    }
    manager.AddOrChangeData(choice.mapChil, levelNumber);
    choice.indexLevel = choice.mapChil.indexLevel;
    choice.path = level::PackedLevelPath(choice.indexLevel);
    return choice;
}

}  // namespace gameplay
