// The per-level records ("data_level_user"): whatever the store holds, the
// manager starts with a list it can save and read back, and a level's file
// choice stays stable once made.
#include <cstdint>
#include <string>

#include "base/log.h"
#include "core/settings_store.h"
#include "fuzz_check.h"
#include "play/session/data_level_manager.h"
#include "profile/settings_keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::log::SetMinLevel(base::LogLevel::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::InstallSettings(core::MakeMemorySettingsStore());
    auto& s = core::Settings();
    s.SetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), text);
    s.SetInt(meta::settings::KeyOf(meta::settings::kHighestLevel), 3);
    gameplay::DataLevelManager manager;
    manager.Awake();
    manager.Init();
    fuzz::Draw draw(data, size);
    const int levelNumber = static_cast<int>(draw.Next(40)) + 1;
    gameplay::RandomInt random = [&draw](int lo, int hi) {
        return lo + static_cast<int>(draw.Next(static_cast<uint32_t>(hi - lo + 1)));
    };
    const gameplay::LevelChoice first = gameplay::ChooseLevelFile(manager, levelNumber, random);
    const gameplay::LevelChoice second = gameplay::ChooseLevelFile(manager, levelNumber, random);
    fuzz::Require(first.indexLevel == second.indexLevel, "a level's file choice changed");
    manager.SaveData();
    // A later launch reads what this one saved, keeps the choice and saves the same text.
    const std::string saved =
        s.GetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), "");
    gameplay::DataLevelManager later;
    later.Awake();
    later.Init();
    const gameplay::LevelChoice third = gameplay::ChooseLevelFile(later, levelNumber, random);
    fuzz::Require(third.indexLevel == first.indexLevel, "a level's file choice was not kept");
    later.SaveData();
    fuzz::Require(s.GetString(meta::settings::KeyOf(meta::settings::kDataLevelUser), "") == saved,
                  "a load and save changed the level records");
    return 0;
}
