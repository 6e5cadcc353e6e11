#pragma once
// JSON records: keys in field order (ordered_json), unknown keys ignored on
// read, a missing key keeps the value that construction gives.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {
using Json = nlohmann::ordered_json;
}

// std::optional<T> <-> null or T.
namespace nlohmann {
template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename J>
    static void to_json(J& j, const std::optional<T>& v) {
        if (v) {
            j = *v;
        } else {
            j = nullptr;
        }
    }
    template <typename J>
    static void from_json(const J& j, std::optional<T>& v) {
        if (j.is_null()) {
            v.reset();
        } else {
            v = j.template get<T>();
        }
    }
};
}  // namespace nlohmann

// Declares to_json/from_json for a plain record; list the fields in order.
// A field whose JSON value has the wrong type makes the read throw
// nlohmann::json::exception, which ParseRecord turns into an error.
#define WATERSORT_JSON_RECORD(Type, ...)                                                          \
    inline void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                  \
    }                                                                                             \
    inline void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) { \
        const Type nlohmann_json_default_obj{};                                                   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))   \
    }

namespace base {

// Parses text into a record; a syntax error, a non-object or a wrong type is an error.
template <typename T>
Result<T> ParseRecord(std::string_view text) {
    try {
        Json j = Json::parse(text);
        if (!j.is_object())
            return MakeError("expected a JSON object");
        return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
        return MakeError(e.what());
    }
}

// Compact (indent < 0) or indented text of a record, keys in field order.
template <typename T>
std::string WriteRecord(const T& record, int indent = -1) {
    Json j = record;
    return j.dump(indent);
}

}  // namespace base
