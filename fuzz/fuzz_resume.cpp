// The resume record ("currentLevel", the board with its undo steps): any
// stored text either loads or is refused, and what loads writes back to the
// same record.
#include <cstdint>
#include <string>

#include "base/log.h"
#include "core/settings_store.h"
#include "fuzz_check.h"
#include "play/model/resume_record.h"
#include "profile/settings_keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::log::SetMinLevel(base::LogLevel::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::InstallSettings(core::MakeMemorySettingsStore());
    core::Settings().SetString(meta::settings::KeyOf(meta::settings::kCurrentLevelSave), text);
    auto loaded = gameplay::LoadResumeRecord();
    if (!loaded || !loaded->has_value())
        return 0;
    const StruceLevelSave& record = **loaded;
    fuzz::Require(!record.structLevel.data.empty(), "a resume record without tubes loaded");
    const std::string written = gameplay::WriteResumeRecord(record);
    gameplay::StoreResumeRecord(record);
    auto again = gameplay::LoadResumeRecord();
    fuzz::Require(again.ok() && again->has_value(), "a stored resume record does not load back");
    fuzz::Require((*again)->structUndo == record.structUndo, "the undo steps changed on the way");
    fuzz::Require(gameplay::WriteResumeRecord(**again) == written,
                  "a store and load changed the resume record");
    fuzz::Require(gameplay::BoardFromResume(**again).size() == record.structLevel.data.size(),
                  "the resumed board has another number of tubes");
    return 0;
}
