#pragma once
// JSON records: keys in field order (ordered_json), unknown keys ignored on
// read, a missing key keeps the value that construction gives. Numbers are
// range-checked on read: a value that does not fit its field (1e10 into an
// int32, 1e300 into a float, 2.5 into an int) fails the read instead of
// being converted with undefined behaviour.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace base {

// A value that does not fit the field it is read into; what() is for a person.
class JsonReadError : public nlohmann::json::exception {
  public:
    explicit JsonReadError(const std::string& message) : exception(0, message.c_str()) {}
};

namespace detail {

template <typename T>
constexpr const char* NumberName() {
    if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == sizeof(float) ? "float" : "double";
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 4 ? "int32" : (sizeof(T) == 8 ? "int64" : "signed integer");
    else
        return sizeof(T) == 4 ? "uint32" : (sizeof(T) == 8 ? "uint64" : "unsigned integer");
}

// The JSON number `j` as a T, or JsonReadError when it is no number or does not fit.
template <typename T, typename J>
T CheckedNumber(const J& j) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    using Lim = std::numeric_limits<T>;
    auto refuse = [&] {
        return JsonReadError(j.dump() + " does not fit a field of type " + NumberName<T>());
    };
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        const auto v = j.template get_ref<const typename J::number_integer_t&>();
        if constexpr (std::is_integral_v<T>) {
            if constexpr (std::is_signed_v<T>) {
                if (v < static_cast<int64_t>(Lim::min()) || v > static_cast<int64_t>(Lim::max()))
                    throw refuse();
            } else {
                if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(Lim::max()))
                    throw refuse();
            }
        }
        return static_cast<T>(v);
    }
    if (j.is_number_unsigned()) {
        const auto v = j.template get_ref<const typename J::number_unsigned_t&>();
        if constexpr (std::is_integral_v<T>) {
            if (v > static_cast<uint64_t>(Lim::max()))
                throw refuse();
        }
        return static_cast<T>(v);
    }
    if (j.is_number_float()) {
        const double v = j.template get_ref<const typename J::number_float_t&>();
        if (!std::isfinite(v))
            throw refuse();
        if constexpr (std::is_integral_v<T>) {
            // Whole numbers only. Both bounds are exact as doubles: the minimum
            // is 0 or -2^n, and max + 1 rounds to 2^n.
            const double lo = static_cast<double>(Lim::min());
            const double hiExclusive = static_cast<double>(Lim::max()) + 1.0;
            if (v != std::trunc(v) || v < lo || v >= hiExclusive)
                throw refuse();
        } else {
            if (std::fabs(v) > static_cast<double>(Lim::max()))
                throw refuse();
        }
        return static_cast<T>(v);
    }
    throw JsonReadError(std::string("expected a number, found ") + j.type_name());
}

// nlohmann's serializer with checked numbers (and enums read through them).
template <typename T, typename = void>
struct CheckedSerializer {
    template <typename J, typename U = T>
    static auto from_json(J&& j, U& v)
        -> decltype(nlohmann::adl_serializer<T>::from_json(std::forward<J>(j), v), void()) {
        nlohmann::adl_serializer<T>::from_json(std::forward<J>(j), v);
    }
    template <typename J, typename U = T>
    static auto from_json(J&& j)
        -> decltype(nlohmann::adl_serializer<U>::from_json(std::forward<J>(j))) {
        return nlohmann::adl_serializer<U>::from_json(std::forward<J>(j));
    }
    template <typename J, typename U>
    static auto to_json(J& j, U&& v)
        -> decltype(nlohmann::adl_serializer<T>::to_json(j, std::forward<U>(v)), void()) {
        nlohmann::adl_serializer<T>::to_json(j, std::forward<U>(v));
    }
};

template <typename T>
struct CheckedSerializer<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    template <typename J>
    static void from_json(const J& j, T& v) {
        v = CheckedNumber<T>(j);
    }
    template <typename J>
    static void to_json(J& j, T v) {
        nlohmann::adl_serializer<T>::to_json(j, v);
    }
};

template <typename T>
struct CheckedSerializer<T, std::enable_if_t<std::is_enum_v<T>>> {
    template <typename J>
    static void from_json(const J& j, T& v) {
        v = static_cast<T>(CheckedNumber<std::underlying_type_t<T>>(j));
    }
    template <typename J>
    static void to_json(J& j, T v) {
        nlohmann::adl_serializer<T>::to_json(j, v);
    }
};

}  // namespace detail

using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                         std::uint64_t, double, std::allocator, detail::CheckedSerializer>;

namespace detail {

// One field of a record: absent keeps `fallback`; a failed read names the key.
template <typename T>
void ReadField(const Json& j, const char* key, T& out, const T& fallback) {
    if (!j.is_object())
        throw JsonReadError(std::string("expected an object, found ") + j.type_name());
    auto it = j.find(key);
    if (it == j.end()) {
        out = fallback;
        return;
    }
    try {
        out = it->template get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw JsonReadError(std::string(key) + ": " + e.what());
    }
}

}  // namespace detail
}  // namespace base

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

#define WATERSORT_JSON_FROM_FIELD(v1)                                   \
    ::base::detail::ReadField(nlohmann_json_j, #v1, nlohmann_json_t.v1, \
                              nlohmann_json_default_obj.v1);

// Declares to_json/from_json for a plain record; list the fields in order.
// A field whose JSON value has the wrong type or does not fit makes the read
// throw nlohmann::json::exception (naming the key), which ParseRecord turns
// into an error.
#define WATERSORT_JSON_RECORD(Type, ...)                                                  \
    inline void to_json(::base::Json& nlohmann_json_j, const Type& nlohmann_json_t) {     \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))          \
    }                                                                                     \
    inline void from_json(const ::base::Json& nlohmann_json_j, Type& nlohmann_json_t) {   \
        const Type nlohmann_json_default_obj{};                                           \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(WATERSORT_JSON_FROM_FIELD, __VA_ARGS__)) \
    }

namespace base {

// Parses text into a record; a syntax error, a non-object, a wrong type or a
// number that does not fit its field is an error.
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
