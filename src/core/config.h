#pragma once
// Authored configuration values from assets/config/<file>.json, read with a
// typed default: a missing file, key or a value of another type gives the
// default (and one warning naming the file and key).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json.h"

namespace core::config {

// The JSON value at `pointer` (e.g. "/thresholds/levelShowSkip") in
// assets/config/<file>.json, or null when absent.
const base::Json& Find(std::string_view file, std::string_view pointer);

template <typename T>
T Get(std::string_view file, std::string_view pointer, T defaultValue);

// A number the game can work with only within [lo, hi] (a fill time of 0
// divides by zero, a pool of 1e8 streams allocates gigabytes): one outside,
// or not finite, gives the default and a warning naming the file, the key,
// the value and the range.
template <typename T>
T GetInRange(std::string_view file, std::string_view pointer, T defaultValue, T lo, T hi);

// Forgets loaded files (tests that switch the assets root).
void Reload();

// --- implementation ---
void WarnOnce(std::string_view file, std::string_view pointer, std::string_view why);
void WarnOutOfRange(std::string_view file, std::string_view pointer, double value, double lo,
                    double hi, double defaultValue);

// Whether a JSON number fits T without undefined behaviour (a double cast
// to int past its range is).
template <typename T>
bool FitsNumber(const base::Json& j) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(j.get<double>()) &&
               std::abs(j.get<double>()) <= static_cast<double>(std::numeric_limits<T>::max());
    } else {
        if (j.is_number_unsigned())
            return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        if (j.is_number_integer())
            return j.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                   (j.get<int64_t>() < 0 ||
                    static_cast<uint64_t>(j.get<int64_t>()) <=
                        static_cast<uint64_t>(std::numeric_limits<T>::max()));
        const double d = j.get<double>();
        // 2^(digits): the first value past the range, exact as a double.
        const double past = std::ldexp(1.0, std::numeric_limits<T>::digits);
        return std::isfinite(d) && d < past && d > (std::is_signed_v<T> ? -past - 1 : -1.0);
    }
}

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
            if (j.is_number() && FitsNumber<T>(j))
                return j.get<T>();
            if (j.is_number()) {
                WarnOnce(file, pointer, "is out of range");
                return defaultValue;
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (j.is_string())
                return j.get<std::string>();
        } else {
            // A list of numbers: each must fit, as a single one must.
            if constexpr (requires { typename T::value_type; }) {
                using V = typename T::value_type;
                if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
                    for (const base::Json& e : j) {
                        if (e.is_number() && !FitsNumber<V>(e)) {
                            WarnOnce(file, pointer, "holds a number out of range");
                            return defaultValue;
                        }
                    }
                }
            }
            return j.get<T>();
        }
    } catch (const nlohmann::json::exception&) {
    }
    WarnOnce(file, pointer, "has another type");
    return defaultValue;
}

template <typename T>
T GetInRange(std::string_view file, std::string_view pointer, T defaultValue, T lo, T hi) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    const T v = Get<T>(file, pointer, defaultValue);
    if (v >= lo && v <= hi)  // false for NaN too
        return v;
    WarnOutOfRange(file, pointer, static_cast<double>(v), static_cast<double>(lo),
                   static_cast<double>(hi), static_cast<double>(defaultValue));
    return defaultValue;
}

}  // namespace core::config
