#include "play/model/resume_record.h"

#include "core/settings_store.h"
#include "level/pour_rule.h"
#include "profile/settings_keys.h"

namespace gameplay {

StruceLevelSave BuildResumeRecord(TypeLevel typeLevel, float valueMode,
                                  const std::vector<std::vector<int32_t>>& idWaters,
                                  const StructUndo& structUndo, TypeGameplay typeGameplay) {
    StruceLevelSave record;
    record.structUndo = structUndo;
    record.structLevel.typeLevel = typeLevel;
    record.structLevel.valueMode = valueMode;
    record.structLevel.data.reserve(idWaters.size());
    for (const auto& ids : idWaters)
        record.structLevel.data.push_back(Data{ids});
    record.typeGameplay = typeGameplay;
    return record;
}

std::string WriteResumeRecord(const StruceLevelSave& record) {
    return base::WriteRecord(record);
}

base::Result<StruceLevelSave> ParseResumeRecord(std::string_view text) {
    return base::ParseRecord<StruceLevelSave>(text);
}

void StoreResumeRecord(const StruceLevelSave& record) {
    core::Settings().SetString(meta::settings::KeyOf(meta::settings::kCurrentLevelSave),
                               WriteResumeRecord(record));
}

void ClearResumeRecord() {
    core::Settings().SetString(meta::settings::KeyOf(meta::settings::kCurrentLevelSave), "");
}

base::Result<std::optional<StruceLevelSave>> LoadResumeRecord() {
    const std::string text =
        core::Settings().GetString(meta::settings::KeyOf(meta::settings::kCurrentLevelSave), "");
    if (text.empty())
        return std::optional<StruceLevelSave>{};
    auto parsed = ParseResumeRecord(text);
    if (!parsed)
        return base::MakeError("\"currentLevel\" does not parse: " + parsed.error());
    if (parsed->structLevel.data.empty())
        return base::MakeError("\"currentLevel\" holds no tubes");
    return std::optional<StruceLevelSave>{std::move(*parsed)};
}

std::vector<std::vector<int32_t>> BoardFromResume(const StruceLevelSave& record) {
    return level::TubesOf(record.structLevel);
}

}  // namespace gameplay
