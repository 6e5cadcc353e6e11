#pragma once
// The per-level record store and the choice of level file for a level number.
// A plain class: the scene object that owns it (DataLevelManagerObject)
// calls Awake when it wakes and Init when the scene starts; the scene builder
// hands that object to the play controller.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/settings_store.h"
#include "engine/behaviour.h"
#include "play/session/map_chil.h"

namespace gameplay {

// A uniform integer from lo to hi, both included.
using RandomInt = std::function<int(int lo, int hi)>;
RandomInt DefaultRandomInt();  // seeded once from the system

// Level numbers up to this use their own file; later ones reuse a file drawn
// once from kReusedFirst..kReusedLast and keep it in their record.
inline constexpr int kLastOwnFileLevel = 1900;
inline constexpr int kReusedFirst = 1500;
inline constexpr int kReusedLast = 1899;

class DataLevelManager {
  public:
    DataLevelManager() = default;
    DataLevelManager(const DataLevelManager&) = delete;
    DataLevelManager& operator=(const DataLevelManager&) = delete;
    // Scene wake: "current_level1" defaults to "highest_level" (or 1).
    void Awake();
    // Scene start: reads "data_level_user" and pads it to "highest_level" records.
    void Init();
    // Writes "data_level_user" as compact JSON (into `batch` when given).
    void SaveData(core::SettingsBatch* batch = nullptr);

    // `index` is a list position (level number - 1).
    bool CheckInList(int index) const;
    // The record at position `index`, or null. Valid until the list grows.
    MapChil* GetMapChil(int index);
    // Stores `mapChil` as the record of level number `index` (1..meta::kMaxLevelNumber),
    // then saves (into `batch` when given, so it lands with the progress keys).
    void AddOrChangeData(const MapChil& mapChil, int index, core::SettingsBatch* batch = nullptr);

    DataLevelUse& dataLevelUse() { return dataLevelUse_; }
    const DataLevelUse& dataLevelUse() const { return dataLevelUse_; }

  private:
    DataLevelUse dataLevelUse_;
};

// Owns the scene's DataLevelManager: wakes it with the scene, loads the
// records when the scene starts.
class DataLevelManagerObject : public engine::Behaviour {
  public:
    DataLevelManagerObject();
    DataLevelManager& manager() { return *manager_; }
    void Awake() override;
    void Start() override;
    const char* TypeName() const override { return "DataLevelManager"; }

  private:
    std::unique_ptr<DataLevelManager> manager_;
};

struct LevelChoice {
    int32_t indexLevel = 1;  // the level file index
    MapChil mapChil;         // the level's record, as stored
    std::string path;        // packed resource path "level/Lv_<indexLevel>"
};

// The file for level number `levelNumber` (>= 1), chosen once and kept in the
// level's record, which is stored (and saved) through AddOrChangeData. A
// record naming a file that does not exist gets the level's own file (for
// levels above 1900 a fresh draw) when that one exists.
LevelChoice ChooseLevelFile(DataLevelManager& manager, int levelNumber, const RandomInt& random);

}  // namespace gameplay
