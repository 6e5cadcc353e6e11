// The app's life cycle through the game scene as the headless tool drives it:
// play time on the game's clock, the resume record and the profile at a
// minimise, and the quit handling.
#include <gtest/gtest.h>

#include "profile/ticks.h"
#include "profile/user_data_manager.h"
#include "support/game_session.h"

namespace {

using test_support::LevelJson;
using V = std::vector<int32_t>;

class LifeCycle : public test_support::GameSessionTest {
  protected:
    base::Json Profile() { return base::Json::parse(core::Settings().GetString("dud27", "{}")); }
    // A launch whose wall clock reads `ticks` (local, 100 ns since 0001-01-01).
    void Launch(int64_t ticks) {
        UserDataManagerDef def;
        def.nowLocalTicks = [ticks] { return ticks; };
        UserDataManager::InstallInstance(std::make_unique<UserDataManager>(std::move(def)));
        StartLevel(LevelJson({{1, 2, 2, 0}, {1, 1, 2, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}}));
    }
};

TEST_F(LifeCycle, PlayTimeCountsTheGamesClockAndNotTheTimeAway) {
    struct Case {
        const char* script;
        int timePlay;
    };
    for (const Case& c : std::vector<Case>{
             {"wait 30\npause\nresume\nwait 30\npause", 60},
             // Away for 100 s: no frames run, the clock stands still.
             {"wait 10\nminimise\nwait 100\nrestore\nwait 10\nminimise", 20},
             // Quit leaves the foreground first, so the last stretch counts.
             {"wait 12\nquit", 12},
         }) {
        SCOPED_TRACE(c.script);
        SetUp();
        Launch(meta::kTicksPerDay);
        Run(c.script);
        EXPECT_NEAR(Profile()["timePlay"].get<int>(), c.timePlay, 1);
        TearDown();
    }
}

TEST_F(LifeCycle, MinimiseStoresTheBoardAndTheProfile) {
    Launch(meta::kTicksPerDay);
    Run("tap 0\ntap 2\nwait 2\nminimise");
    auto rec = base::Json::parse(core::Settings().GetString("currentLevel", "{}"));
    EXPECT_EQ(rec["structLevel"]["data"][0]["stick"], (V{1, 0, 0, 0}));
    EXPECT_EQ(rec["structLevel"]["data"][2]["stick"], (V{2, 2, 2, 0}));
    EXPECT_EQ(rec["structUndo"]["ListUndo"].size(), 1u);
    EXPECT_EQ(Profile()["timePlay"].get<int>(), 2);
    // Back in the foreground nothing is restored: the board plays on as it is.
    auto d = Run("restore\ndump");
    EXPECT_EQ(Tube(d[0], 2), (V{2, 2, 2, 0}));
}

TEST_F(LifeCycle, QuitStoresThisLaunchsLastTimeOpen) {
    const int64_t first = 100 * meta::kTicksPerDay, second = first + meta::kTicksPerDay / 3;
    Launch(first);
    Run("wait 1\nquit");
    session.reset();
    Launch(second);
    Run("wait 1\nquit");
    EXPECT_EQ(Profile()["FirstTimeOpen"].get<int64_t>(), first);
    EXPECT_EQ(Profile()["LastTimeOpen"].get<int64_t>(), second);
}

TEST_F(LifeCycle, QuitEndsTheScriptAndKeysNeedTheForeground) {
    Launch(meta::kTicksPerDay);
    auto d = Run("key Escape\nminimise\nkey F12\nrestore\nquit\ndump");
    EXPECT_TRUE(d.empty()) << "nothing runs after quit";
    EXPECT_NE(lastErr.find("key F12: the app is in the background"), std::string::npos) << lastErr;
    EXPECT_TRUE(session->engine().quitRequested());
    auto bad = gameplay::ParseScript("key\nkey Shift\nquit now\nminimise 2");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(std::count(bad.error().begin(), bad.error().end(), '\n'), 3) << bad.error();
}

}  // namespace
