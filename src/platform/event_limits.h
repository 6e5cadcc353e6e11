#pragma once
// The analytics service's limits, checked before anything is queued for
// upload: a record that breaks one is kept locally, marked invalid with the
// reason, and never sent.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// One event parameter: text or a number.
struct EventParam {
    std::string name;
    std::variant<std::string, double> value;
};
using EventParams = std::vector<EventParam>;

inline constexpr size_t kMaxNameLength = 40;
// Every sent event also carries its outbox row id as "event_id", so a record
// keeps one parameter fewer than the service's 25.
inline constexpr size_t kMaxEventParams = 24;
inline constexpr size_t kMaxStringValueLength = 100;
inline constexpr size_t kMaxUserPropertyNameLength = 24;
inline constexpr size_t kMaxUserPropertyValueLength = 36;
inline constexpr const char* kRowIdParam = "event_id";

// The reason a record breaks a limit, or nullopt when it may be sent.
std::optional<std::string> CheckEvent(std::string_view name, const EventParams& params);
std::optional<std::string> CheckUserProperty(std::string_view name, std::string_view value);

// The name the service receives for a local event name: the same name,
// except for names the service keeps for its own events.
std::string WireEventName(std::string_view localName);

}  // namespace platform
