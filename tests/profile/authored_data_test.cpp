#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "profile/data_constant.h"
#include "profile/settings_keys.h"
#include "profile/theme_data.h"
#include "profile/ticks.h"

TEST(ThemeData, AuthoredSkinsAreThirtySixInIdOrderWithDrawablePictures) {
    const std::vector<ThemeData> skins = meta::LoadThemeDatas();
    ASSERT_EQ(skins.size(), 36u);
    int kinds[3] = {};
    for (size_t n = 0; n < skins.size(); ++n) {
        EXPECT_EQ(skins[n].id, static_cast<int32_t>(n));
        ++kinds[static_cast<int>(skins[n].typeSkin)];
        EXPECT_FALSE(skins[n].sprite.shape.empty()) << n;
        EXPECT_EQ(skins[n].sprite.colors.size(), 2u) << n;
    }
    EXPECT_EQ(kinds[0], 12);
    EXPECT_EQ(kinds[1], 12);
    EXPECT_EQ(kinds[2], 12);
    // The starting collection: background 0, tube 1, lid 2.
    EXPECT_EQ(skins[0].typeSkin, TypeSkin::Theme);
    EXPECT_EQ(skins[1].typeSkin, TypeSkin::Bottle);
    EXPECT_EQ(skins[2].typeSkin, TypeSkin::Lid);
}

TEST(ThemeData, SkinListsOutOfIdOrderOrMalformedAreRejected) {
    EXPECT_TRUE(meta::ParseThemeDatas(R"({"themeDatas":[{"id":0},{"id":1,"typeSkin":2}]})").ok());
    for (const char* text :
         {R"({"themeDatas":[{"id":1}]})", R"({"themeDatas":[{"id":0},{"id":0}]})",
          R"({"themeDatas":[{"id":0,"typeSkin":"lid"}]})", R"({"skins":[]})",
          R"({"themeDatas":{}})", "{"}) {
        EXPECT_FALSE(meta::ParseThemeDatas(text).ok()) << text;
    }
}

TEST(DataConstant, AuthoredValuesLoadAndPublish) {
    DataConstant c;
    c.Awake();
    EXPECT_EQ(DataConstant::Instance(), &c);
    EXPECT_EQ(c.LevelActiveItem(), 3);
    EXPECT_EQ(c.LevelTutorialTube(), 5);
    EXPECT_EQ(c.LevelTutorialHint(), 10);
    EXPECT_EQ(c.AmountCheckSkipLevel(), 2);
    // The tube tutorial needs the tube button, and the bubble comes after the tutorial.
    EXPECT_GE(c.LevelTutorialTube(), c.LevelActiveItem());
    EXPECT_GT(c.LevelNotiTube(), c.LevelTutorialTube());
    ASSERT_EQ(c.SprLevelMap().size(), 4u);  // badges 0..3 of the end of a level
    ASSERT_EQ(c.SprbgLevelMap().size(), 2u);
    EXPECT_EQ(c.SprLevelMap()[3].shape, "crown");
    c.OnDestroy();
    EXPECT_EQ(DataConstant::Instance(), nullptr);
}

TEST(SettingsKeys, TableHasOneRowPerKeyAndTypeWithBothPlayTimeEntries) {
    std::set<std::pair<std::string_view, core::ValueType>> seen;
    int playTimeRows = 0;
    for (const auto& row : meta::settings::AllSettings()) {
        EXPECT_TRUE(seen.emplace(row.key, row.type).second) << row.key;
        EXPECT_FALSE(row.meaning.empty()) << row.key;
        playTimeRows += row.key == "total_time_play";
    }
    EXPECT_EQ(playTimeRows, 2);
    // Both documents kept aside when they do not read are listed.
    for (std::string_view aside : {"dud27_unreadable", "data_level_user.unreadable"})
        EXPECT_TRUE(seen.count({aside, core::ValueType::String})) << aside;
    EXPECT_EQ(meta::settings::AllSettings().front().defaultText, "absent");
    EXPECT_EQ(meta::settings::UnlockItemKey(meta::settings::kUnlockTubePrefix, 3, 1),
              "unlock_tube_3_1");
}

TEST(Ticks, DateTimeTextRoundTripsAndRejectsOtherForms) {
    EXPECT_EQ(meta::ParseDateTime("0001-01-01T00:00:00"), 0);
    EXPECT_EQ(meta::ParseDateTime("1970-01-01T00:00:00"), meta::kUnixEpochTicks);
    const int64_t t = 639'335'304'000'000'000 + 59 * meta::kTicksPerSecond;
    EXPECT_EQ(meta::FormatDateTime(t), "2026-12-22T10:00:59");
    EXPECT_EQ(meta::ParseDateTime(meta::FormatDateTime(t)), t);
    EXPECT_EQ(meta::FormatDateTime(meta::kTicksPerDay * 59), "0001-03-01T00:00:00");
    for (const char* text : {"", "2026-12-22", "2026-12-22 10:00:00", "2026-13-01T00:00:00",
                             "2026-12-22T24:00:00", "2026-12-22T10:00:00Z", "22/12/2026 10:00"}) {
        EXPECT_FALSE(meta::ParseDateTime(text).has_value()) << text;
    }
}
