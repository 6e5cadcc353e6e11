#include "widgets/list_holders.h"

#include <gtest/gtest.h>

namespace {

TEST(ListHolders, PlainValueListsReadAndWriteAsJson) {
    // A list of lists, as a layout or config file holds pictures per page.
    const auto pages = base::Json::parse(R"([{"sprites":["bg:0","bg:3"]},{"sprites":[]},{}])")
                           .get<std::vector<meta::ArraySprite>>();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].Sprites(), (std::vector<std::string>{"bg:0", "bg:3"}));
    EXPECT_TRUE(pages[2].sprites.empty()) << "a missing list is empty";
    meta::ArrayInt ints;
    ints.Values() = {4, 8, 15};
    EXPECT_EQ(base::WriteRecord(ints), R"({"values":[4,8,15]})");
    EXPECT_FALSE(base::ParseRecord<meta::ArrayInt>(R"({"values":["x"]})").ok());
}

}  // namespace
