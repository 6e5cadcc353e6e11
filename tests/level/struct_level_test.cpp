#include "level/struct_level.h"

#include <gtest/gtest.h>

TEST(StructLevel, ReadsTubesBottomFirstAndIgnoresUnknownKeys) {
    auto level = level::ParseLevel(
        R"({"data":[{"stick":[1,2,1,2]},{"stick":[2,1,2,1]},{"stick":[0,0,0,0]}],"fromNewerTool":7})");
    ASSERT_TRUE(level.ok()) << level.error();
    ASSERT_EQ(level->data.size(), 3u);
    EXPECT_EQ(level->data[0].stick, (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(level->typeLevel, TypeLevel::None);
    EXPECT_FALSE(level->step.has_value());
}

TEST(StructLevel, WritesKeysInFieldOrderWithNullStep) {
    StructLevel l;
    l.typeLevel = TypeLevel::Hiden;
    l.data = {{{1, 1}}, {{0, 0}}};
    EXPECT_EQ(
        base::WriteRecord(l),
        R"({"typeLevel":1,"valueMode":0.0,"no":0,"sortStick":[],"data":[{"stick":[1,1]},{"stick":[0,0]}],"nodesGenerated":0,"optimalMoves":0,"step":null})");
    l.step = "1->2";
    auto back = level::ParseLevel(level::WriteLevelText(l));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->step, "1->2");
    EXPECT_EQ(back->typeLevel, TypeLevel::Hiden);
}

TEST(StructLevel, BadTextIsAnError) {
    for (const char* text : {"", "[1,2]", R"({"data":"tubes"})", R"({"no":"seven"})", "{"}) {
        EXPECT_FALSE(level::ParseLevel(text).ok()) << text;
    }
}
