#include "profile/progress.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "base/escape.h"
#include "base/log.h"
#include "core/settings_store.h"
#include "profile/settings_keys.h"

namespace meta {

void RepairProgress() {
    auto& s = core::Settings();
    struct Key {
        std::string name;
        // As stored: a typed read would make 'abc' or 2^40 a default number.
        std::optional<std::string> stored;
        std::optional<int64_t> number;  // the stored text when it is a whole number
        bool valid() const { return number && IsValidLevelNumber(*number); }
    };
    Key keys[2] = {{std::string(settings::kCurrentLevel.key)},
                   {std::string(settings::kHighestLevel.key)}};
    for (Key& k : keys) {
        k.stored = s.GetStoredText(k.name, core::ValueType::Int);
        if (!k.stored)
            continue;
        int64_t v = 0;
        const char* end = k.stored->data() + k.stored->size();
        auto [p, ec] = std::from_chars(k.stored->data(), end, v);
        if (ec == std::errc() && p == end && !k.stored->empty())
            k.number = v;
    }
    int32_t best = 1;
    for (const Key& k : keys) {
        if (k.valid())
            best = std::max(best, static_cast<int32_t>(*k.number));
    }
    core::SettingsBatch batch;
    for (const Key& k : keys) {
        if (!k.stored || k.valid())
            continue;
        const std::string aside = k.name + ".unreadable";
        const bool fitsInt = k.number && *k.number >= std::numeric_limits<int32_t>::min() &&
                             *k.number <= std::numeric_limits<int32_t>::max();
        // The original is kept as it was: an int when it is one, else its text.
        const std::string shown = k.number ? *k.stored : "'" + base::Escape(*k.stored) + "'";
        base::log::Error(
            "progress: \"{}\" holds {}, which is no level number 1..{}; kept under \"{}\", "
            "using level {}",
            k.name, shown, kMaxLevelNumber, aside, best);
        if (fitsInt)
            batch.SetInt(aside, static_cast<int32_t>(*k.number));
        else
            batch.SetString(aside, *k.stored);
        batch.SetInt(k.name, best);
    }
    if (!batch.empty())
        s.Apply(batch);
}

}  // namespace meta
