/*
 * Decides whether an event or a user property fits the analytics service's limits, and what name
 * an event is sent under. Both checks run the shared name rules first, then their own, and stop at
 * the first broken rule, returning its text as the reason. Names that clash with the service's own
 * are refused for user properties but renamed for events. Nothing here keeps state, so calls may
 * come in any order.
 */
#include "platform/event_limits.h"

#include <fmt/format.h>
#include <array>
#include <cctype>

namespace platform {

namespace {

// Names the Measurement Protocol keeps for automatically collected events.
constexpr std::array<std::string_view, 22> kReservedEventNames = {"ad_activeview",
                                                                  "ad_click",
                                                                  "ad_exposure",
                                                                  "ad_impression",
                                                                  "ad_query",
                                                                  "adunit_exposure",
                                                                  "app_clear_data",
                                                                  "app_install",
                                                                  "app_update",
                                                                  "app_remove",
                                                                  "error",
                                                                  "first_open",
                                                                  "first_visit",
                                                                  "in_app_purchase",
                                                                  "notification_dismiss",
                                                                  "notification_foreground",
                                                                  "notification_open",
                                                                  "notification_receive",
                                                                  "os_update",
                                                                  "screen_view",
                                                                  "session_start",
                                                                  "user_engagement"};

constexpr std::array<std::string_view, 5> kReservedUserProperties = {
    "first_open_time", "first_visit_time", "last_deep_link_referrer", "user_id",
    "first_open_after_install"};

// Compared with case, so "ga_x" is refused while "GA_x" passes.
constexpr std::array<std::string_view, 3> kReservedPrefixes = {"firebase_", "google_", "ga_"};

// The list is a template parameter because the two arrays differ in size. Only a whole, same-case
// name matches.
bool IsReserved(std::string_view name, const auto& list) {
    for (std::string_view r : list)
        if (name == r)
            return true;
    return false;
}

std::optional<std::string> CheckName(std::string_view what, std::string_view name,
                                     size_t maxLength) {
    // Must come first: the next check reads name[0], which needs a name that isn't empty.
    if (name.empty() || name.size() > maxLength)
        return fmt::format("{} name must be 1 to {} characters (has {})", what, maxLength,
                           name.size());
    // The cast matters because isalpha is undefined for a negative char, which a non-ASCII byte
    // can be.
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return fmt::format("{} name must start with a letter", what);
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '_'))
            return fmt::format("{} name may hold only letters, digits and _", what);
    }
    for (std::string_view p : kReservedPrefixes) {
        // substr stops at the end of a short name, so "ga" is compared whole with "ga_" and
        // passes.
        if (name.substr(0, p.size()) == p)
            return fmt::format("{} name uses the reserved prefix {}", what, p);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckEvent(std::string_view name, const EventParams& params) {
    if (auto bad = CheckName("event", name, kMaxNameLength))
        return bad;
    // Exactly 24 parameters pass; the row id added on sending makes the 25th.
    if (params.size() > kMaxEventParams)
        return fmt::format("at most {} parameters (has {})", kMaxEventParams, params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const EventParam& p = params[i];
        // The position is given from 1, since the name itself may be empty: an empty first name
        // gives "parameter 1: parameter name must be 1 to 40 characters (has 0)".
        if (auto bad = CheckName("parameter", p.name, kMaxNameLength))
            return fmt::format("parameter {}: {}", i + 1, *bad);
        if (p.name == kRowIdParam)
            return fmt::format("parameter {} is kept for the row id", kRowIdParam);
        // Compares with the earlier parameters only, so each pair is seen once: at most 276
        // comparisons for 24 parameters.
        for (size_t j = 0; j < i; ++j)
            if (params[j].name == p.name)
                return fmt::format("parameter {} appears twice", p.name);
        // get_if gives null for a number, so only text has a length limit; empty text passes.
        if (const auto* s = std::get_if<std::string>(&p.value);
            s != nullptr && s->size() > kMaxStringValueLength)
            return fmt::format("parameter {}: text values are at most {} characters (has {})",
                               p.name, kMaxStringValueLength, s->size());
    }
    return std::nullopt;
}

std::optional<std::string> CheckUserProperty(std::string_view name, std::string_view value) {
    if (auto bad = CheckName("user property", name, kMaxUserPropertyNameLength))
        return bad;
    // Refused rather than renamed, unlike an event name: "user_id" comes back with a reason.
    if (IsReserved(name, kReservedUserProperties))
        return fmt::format("user property name {} is reserved", name);
    if (value.size() > kMaxUserPropertyValueLength)
        return fmt::format("user property values are at most {} characters (has {})",
                           kMaxUserPropertyValueLength, value.size());
    return std::nullopt;
}

// CheckEvent lets reserved event names through, because they are changed here: "screen_view"
// becomes "app_screen_view". The longest reserved name has 23 characters, so the prefixed form,
// 27, still fits the limit of 40.
std::string WireEventName(std::string_view localName) {
    if (IsReserved(localName, kReservedEventNames))
        return "app_" + std::string(localName);
    return std::string(localName);
}

}  // namespace platform
