#include "profile/date_time_util.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/node.h"

namespace {

using meta::DateTime;
using meta::DayOfWeek;
namespace dtu = meta::DateTimeUtil;

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    auto t = DateTime::From(y, mo, d, h, mi, s);
    EXPECT_TRUE(t) << y << "-" << mo << "-" << d;
    return t.value_or(DateTime{});
}

TEST(DateTimeUtil, ToLongAndBackAndDigitsThatNameNoDate) {
    const DateTime t = At(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(dtu::ToLong(t), 20240305070809);
    EXPECT_EQ(dtu::ToTime(20240305070809), t);
    EXPECT_EQ(dtu::ToTime(dtu::ToLong(At(9999, 12, 31, 23, 59, 59))), At(9999, 12, 31, 23, 59, 59));
    EXPECT_EQ(dtu::ToTime(20240229000000), At(2024, 2, 29)) << "a leap day";
    // No date behind the digits: the zero date-time, no exception.
    for (int64_t bad : {int64_t{0}, int64_t{-5}, int64_t{20241305070809}, int64_t{20230229000000},
                        int64_t{20240305240000}, int64_t{20240305076000}, int64_t{20240305070860},
                        int64_t{20240300070809}, int64_t{99}, int64_t{100000101000000}}) {
        EXPECT_EQ(dtu::ToTime(bad).ticks, 0) << bad;
    }
    EXPECT_EQ(dtu::ToLong(DateTime{}), 10101000000) << "the zero date-time is 0001-01-01";
}

TEST(DateTimeUtil, WeekArithmetic) {
    // 2024-03-10 was a Sunday.
    const DateTime sunday = At(2024, 3, 10, 15, 30);
    EXPECT_EQ(sunday.DayOfWeek(), DayOfWeek::Sunday);
    EXPECT_EQ(dtu::GetDayOfWeekDateTime(sunday, DayOfWeek::Monday), At(2024, 3, 4, 15, 30))
        << "Sunday ends its Monday-to-Sunday week: 6 days back";
    EXPECT_EQ(dtu::GetDayOfWeekDateTime(At(2024, 3, 6, 1), DayOfWeek::Sunday), At(2024, 3, 10, 1));
    EXPECT_EQ(dtu::StartOfWeek(sunday, DayOfWeek::Monday), At(2024, 3, 4));
    EXPECT_EQ(dtu::StartOfWeek(sunday, DayOfWeek::Sunday), At(2024, 3, 10)) << "the same day";
    EXPECT_EQ(dtu::StartOfWeek(At(2024, 3, 9, 23, 59), DayOfWeek::Sunday), At(2024, 3, 3));
    // 0001-01-01 was a Monday: nothing before it.
    EXPECT_EQ(DateTime{}.DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(dtu::StartOfWeek(DateTime{}, DayOfWeek::Sunday).ticks, 0);
}

TEST(DateTimeUtil, TimeTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{86400, "24h 0m 00s"},
                                           {86401, "1d 0h 0m"},
                                           {90061, "1d 1h 1m"},
                                           {3600, "1h 0m 00s"},
                                           {3599.9, "59m 59s"},
                                           {61, "1m 01s"},
                                           {60, "1m 00s"},
                                           {59.9, "59s"},
                                           {5, "05s"},
                                           {0, "00s"},
                                           {-3, "00s"}}) {
        EXPECT_EQ(dtu::TimeText(c.seconds), c.text) << c.seconds;
    }
    engine::Text text;
    dtu::SetTimeText(text, 61);
    EXPECT_EQ(text.text, "1m 01s");
}

}  // namespace
