#pragma once
// Authored configuration values from assets/config/<file>.json, read with a
// typed default: a missing file, key or a value of another type gives the
// default (and one warning naming the file and key).
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace core::config {

// The JSON value at `pointer` (e.g. "/thresholds/levelShowSkip") in
// assets/config/<file>.json, or null when absent.
const base::Json& Find(std::string_view file, std::string_view pointer);

template <typename T>
T Get(std::string_view file, std::string_view pointer, T defaultValue);

// Forgets loaded files (tests that switch the assets root).
void Reload();

// --- implementation ---
void WarnOnce(std::string_view file, std::string_view pointer, std::string_view why);

template <typename T>
T Get(std::string_view file, std::string_view pointer, T defaultValue) {
    const base::Json& j = Find(file, pointer);
    if (j.is_null()) {
        WarnOnce(file, pointer, "missing");
        return defaultValue;
    }
    try {
        if constexpr (std::is_same_v<T, bool>) {
            if (j.is_boolean())
                return j.get<bool>();
            if (j.is_number_integer())
                return j.get<int>() != 0;
        } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
            if (j.is_number())
                return j.get<T>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (j.is_string())
                return j.get<std::string>();
        } else {
            return j.get<T>();
        }
    } catch (const nlohmann::json::exception&) {
    }
    WarnOnce(file, pointer, "has another type");
    return defaultValue;
}

}  // namespace core::config
