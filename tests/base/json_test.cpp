/*
 * Checks how base::ParseRecord reads JSON numbers into typed fields. A number that does not fit
 * its field fails the whole read, with an error naming the key. Sample carries an int, a float, an
 * enum, a list and an optional, so each kind of field meets the same rule.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace {

enum class Kind : int32_t { A = 0, B = 1 };

struct Sample {
    // The non-zero default tells an absent key from one read as 0.
    int32_t n = 7;
    float f = 0;
    Kind kind = Kind::A;
    std::vector<int32_t> list;
    std::optional<int32_t> maybe;
};
WATERSORT_JSON_RECORD(Sample, n, f, kind, list, maybe)

TEST(JsonRecord, NumbersThatDoNotFitTheirFieldFailTheRead) {
    struct Case {
        const char* text;
        const char* key;  // named in the error
    };
    // Several rows sit just past a limit: 2147483648 is one above the int32 maximum. An element
    // that does not fit is reported under its list's key.
    const Case cases[] = {
        {R"({"n": 1e10})", "n"},
        {R"({"n": 2147483648})", "n"},
        {R"({"n": -2147483649})", "n"},
        {R"({"n": 18446744073709551615})", "n"},
        {R"({"n": 2.5})", "n"},
        {R"({"n": true})", "n"},
        {R"({"f": 1e300})", "f"},
        {R"({"f": -1e39})", "f"},
        {R"({"kind": 1e12})", "kind"},
        {R"({"list": [1, 1e10]})", "list"},
        {R"({"maybe": 3000000000})", "maybe"},
    };
    for (const Case& c : cases) {
        auto r = base::ParseRecord<Sample>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().find(std::string(c.key) + ": "), std::string::npos)
            << c.text << " -> " << r.error();
    }
}

TEST(JsonRecord, NumbersThatFitAreReadExactly) {
    auto r = base::ParseRecord<Sample>(
        R"({"n": -2147483648, "f": 3.4e38, "kind": 1, "list": [2147483647, 1e3], "maybe": null})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->n, -2147483648);
    EXPECT_FLOAT_EQ(r->f, 3.4e38f);
    EXPECT_EQ(r->kind, Kind::B);
    // 1e3 is accepted for an int because its value is whole, unlike 2.5 above.
    EXPECT_EQ(r->list, (std::vector<int32_t>{2147483647, 1000}));
    EXPECT_FALSE(r->maybe.has_value());
    // Absent keys keep construction values; the writer's text reads back the same.
    auto d = base::ParseRecord<Sample>(R"({"maybe": 4})");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->n, 7);
    auto again = base::ParseRecord<Sample>(base::WriteRecord(*d));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->maybe, 4);
}

}  // namespace
