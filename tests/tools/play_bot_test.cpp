// The play bot on the game scene: a slice of the shipped pack played through
// taps from a fresh store (`make playpack` plays all of it), and a level it
// cannot win reported as such.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.h"
#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "level/struct_level.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "tools/play_bot.h"

namespace {

class PlayBotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::InstallSettings(core::MakeMemorySettingsStore());
        UserDataManager::InstallInstance(nullptr);
        base::log::SetMinLevel(base::LogLevel::Error);
    }
    void TearDown() override {
        UserDataManager::InstallInstance(nullptr);
        core::InstallSettings(nullptr);
        base::log::SetMinLevel(base::LogLevel::Info);
    }
};

TEST_F(PlayBotTest, WinsTheFirstSixtyLevelsHiddenOnesIncludedAndProgressFollows) {
    if (!std::filesystem::exists(std::filesystem::path(WATERSORT_ASSETS_DIR) / "level/Lv_60.json"))
        GTEST_SKIP() << "no level pack";
    gameplay::HeadlessSession session;
    session.Boot();
    tools::PlayBotDef def;
    def.levels = 60;  // levels 35, 45 and 55 have hidden layers
    const tools::PlayBotReport r = tools::PlayLevels(session, def);
    for (const std::string& f : r.failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(r.firstLevel, 1);
    EXPECT_EQ(r.lastLevel, 60);
    EXPECT_EQ(r.won, 60);
    EXPECT_GT(r.repeatedPours, 0);  // the hidden levels needed pours the solution does not list
    auto& s = core::Settings();
    EXPECT_EQ(s.GetInt(meta::settings::KeyOf(meta::settings::kCurrentLevel), 0),
              61);  // the level the win leads to
    EXPECT_EQ(s.GetInt(meta::settings::KeyOf(meta::settings::kHighestLevel), 0), 61);
}

TEST_F(PlayBotTest, ALevelWhoseSolutionDoesNotWinIsReportedNotWon) {
    auto level = level::ParseLevel(
        R"({"typeLevel":0,"no":7,"data":[{"stick":[1,2]},{"stick":[2,1]},{"stick":[0,0]}],)"
        R"("step":"1->3"})");
    ASSERT_TRUE(level.ok());
    gameplay::GameSceneDef sceneDef;
    sceneDef.startLevel = *level;
    gameplay::HeadlessSession session(std::move(sceneDef));
    session.Boot();
    tools::PlayBotDef def;
    def.settleSeconds = 3;
    const tools::PlayBotReport r = tools::PlayLevels(session, def);
    EXPECT_EQ(r.won, 0);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("level 7"), std::string::npos) << r.failures[0];
    EXPECT_NE(r.failures[0].find("no win screen"), std::string::npos) << r.failures[0];
}

}  // namespace
