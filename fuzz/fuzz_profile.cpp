// The stored profile ("dud27"): whatever the store holds, the manager starts
// with a profile it can save, and what it saves reads back to the same text.
#include <cstdint>
#include <memory>
#include <string>

#include "base/json.h"
#include "base/log.h"
#include "core/settings_store.h"
#include "fuzz_check.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::log::SetMinLevel(base::LogLevel::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::InstallSettings(core::MakeMemorySettingsStore());
    meta::settings::Set(meta::settings::kProfile, text);
    UserDataManagerDef def;
    def.appSeconds = [] { return 0.0; };
    def.nowLocalTicks = [] { return int64_t{638000000000000000}; };
    def.draw0To999 = [] { return 500; };
    def.themeDatas = std::vector<ThemeData>{};
    UserDataManager manager(std::move(def));
    manager.Init();
    manager.SaveData();
    const std::string saved = meta::settings::Get(meta::settings::kProfile);
    auto read = base::ParseRecord<DataUser>(saved);
    fuzz::Require(read.ok(), "the saved profile does not read back");
    fuzz::Require(base::WriteRecord(*read) == saved, "a save and read changed the profile");
    // A text that does not read is kept aside, never lost.
    if (!base::ParseRecord<DataUser>(text).ok())
        fuzz::Require(meta::settings::Has(meta::settings::kProfileUnreadable),
                      "an unreadable profile was dropped without being kept aside");
    return 0;
}
