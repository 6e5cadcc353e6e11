#include "profile/progress.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "core/settings_store.h"
#include "profile/settings_keys.h"

namespace meta {

void RepairProgress() {
    auto& s = core::Settings();
    struct Key {
        std::string name;
        bool present = false;
        int32_t value = 0;
        bool valid() const { return present && IsValidLevelNumber(value); }
    };
    Key keys[2] = {{std::string(settings::kCurrentLevel.key)},
                   {std::string(settings::kHighestLevel.key)}};
    for (Key& k : keys) {
        k.present = s.HasKey(k.name, core::ValueType::Int);
        if (k.present)
            k.value = s.GetInt(k.name, 0);
    }
    int32_t best = 1;
    for (const Key& k : keys) {
        if (k.valid())
            best = std::max(best, k.value);
    }
    core::SettingsBatch batch;
    for (const Key& k : keys) {
        if (!k.present || k.valid())
            continue;
        const std::string aside = k.name + ".unreadable";
        base::log::Error(
            "progress: \"{}\" holds {}, outside the level numbers 1..{}; kept under \"{}\", "
            "using level {}",
            k.name, k.value, kMaxLevelNumber, aside, best);
        batch.SetInt(aside, k.value);
        batch.SetInt(k.name, best);
    }
    if (!batch.empty())
        s.Apply(batch);
}

}  // namespace meta
