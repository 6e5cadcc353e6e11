#include "level/level_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

StructLevel Level(const std::vector<std::vector<int32_t>>& tubes) {
    StructLevel l;
    for (const auto& t : tubes)
        l.data.push_back({t});
    return l;
}

TEST(LevelCheck, RefusesEveryShapeNoReaderCanPlay) {
    struct Case {
        StructLevel level;
        level::LevelCheckDef def;
        const char* reason;  // empty: accepted
    };
    const level::LevelCheckDef plain;
    const level::LevelCheckDef resume{.maxTubes = 3, .allowShorterTubes = true};
    const Case cases[] = {
        {Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}}), plain, ""},
        {Level({}), plain, "it has no tubes"},
        {Level({{}, {}}), plain, "tube 1 has no slots"},
        {Level({{1, 0, 2, 0}, {0, 0, 0, 0}}), plain,
         "tube 1 has an empty slot below a layer (slot 2)"},
        {Level({{1, 1}, {2, 0}, {0, 2}}), plain, "tube 3 has an empty slot below a layer (slot 1)"},
        {Level({{0, 0, 0}, {0, 0, 0}}), plain, "it holds no liquid"},
        {Level({{1, 1, 2}, {2, 2, 1, 1}}), plain, "tube 2 has 4 slots, tube 1 has 3"},
        {Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0}}), plain, "tube 3 has 1 slots, tube 1 has 4"},
        // The extra tube of a running board is shorter; never longer, never slot-less.
        {Level({{1, 1, 2, 2}, {2, 2, 1, 1}, {0}}), resume, ""},
        {Level({{1, 1, 2}, {2, 2, 1, 1}}), resume, "tube 2 has 4 slots, tube 1 has 3"},
        {Level({{1, 1}, {}}), resume, "tube 2 has 0 slots, tube 1 has 2"},
        {Level({{1}, {1}, {0}, {0}}), resume, "it has 4 tubes, at most 3 are supported"},
    };
    for (const Case& c : cases) {
        auto r = level::CheckLevel(c.level, c.def);
        if (*c.reason == '\0') {
            EXPECT_TRUE(r.ok()) << r.error();
        } else {
            ASSERT_FALSE(r.ok()) << c.reason;
            EXPECT_EQ(r.error(), c.reason);
        }
    }
}

}  // namespace
