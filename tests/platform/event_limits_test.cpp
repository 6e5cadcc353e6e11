/*
 * Calls the event and user-property checks with names, values and parameter counts at their limits
 * and just past them. Both checks return something that is empty when the input is accepted and
 * set when it is refused. Nothing is sent and no state is shared, so cases can be added in any
 * order. The last test covers a separate step, the name an event gets on the wire.
 */
#include <gtest/gtest.h>

#include "platform/event_limits.h"

namespace {

using platform::CheckEvent;
using platform::CheckUserProperty;
using platform::EventParams;

// Names run p0, p1 and so on without repeating, so a refusal can come only from the count.
EventParams Params(size_t n) {
    EventParams p;
    for (size_t i = 0; i < n; ++i)
        p.push_back({"p" + std::to_string(i), std::string("v")});
    return p;
}

TEST(EventLimits, RefusesEventsTheServiceWouldDropAndAcceptsTheLimitsThemselves) {
    struct Case {
        std::string name;
        EventParams params;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"level_status", {{"level", std::string("1")}, {"value", 0.5}}, true},
        {std::string(40, 'a'), {}, true},
        {std::string(41, 'a'), {}, false},
        {"", {}, false},
        {"1st_event", {}, false},
        {"_start", {}, false},
        {"bad-name", {}, false},
        {"firebase_x", {}, false},
        {"google_x", {}, false},
        {"ga_x", {}, false},
        {"e", Params(24), true},
        {"e", Params(25), false},  // the row id makes the 25th
        {"e", {{"s", std::string(100, 'x')}}, true},
        {"e", {{"s", std::string(101, 'x')}}, false},
        {"e", {{"ga_p", std::string("x")}}, false},
        {"e", {{"p", std::string("x")}, {"p", std::string("y")}}, false},
        {"e", {{"event_id", std::string("x")}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!CheckEvent(c.name, c.params).has_value(), c.ok)
            << c.name << " with " << c.params.size() << " params";
}

TEST(EventLimits, UserPropertiesHaveShorterNamesAndValues) {
    // False means accepted here: a name of 24 characters and a value of 36 pass, while 25 or 37 is
    // refused.
    EXPECT_FALSE(CheckUserProperty("total_duration_play", "123.5"));
    EXPECT_FALSE(CheckUserProperty(std::string(24, 'a'), std::string(36, 'v')));
    EXPECT_TRUE(CheckUserProperty(std::string(25, 'a'), "v"));
    EXPECT_TRUE(CheckUserProperty("time_play", std::string(37, 'v')));
    EXPECT_TRUE(CheckUserProperty("user_id", "v"));
    EXPECT_TRUE(CheckUserProperty("firebase_p", "v"));
}

TEST(EventLimits, ServiceReservedEventNamesAreRenamedOnTheWire) {
    EXPECT_EQ(platform::WireEventName("ad_impression"), "app_ad_impression");
    EXPECT_EQ(platform::WireEventName("level_status"), "level_status");
}

}  // namespace
