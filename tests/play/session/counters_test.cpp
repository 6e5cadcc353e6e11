// Counters the game keeps, started at the int32 maximum: they stay there
// instead of overflowing into a negative value.
#include <gtest/gtest.h>

#include <limits>

#include "core/settings_store.h"
#include "support/game_session.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class Counters : public test_support::GameSessionTest {};

TEST_F(Counters, SessionsStartsPlaysAndRestartsStopAtTheMaximum) {
    auto& s = core::Settings();
    s.SetInt("count_ss", kMax);
    s.SetInt("total_time_play", kMax);
    Boot();
    ASSERT_TRUE(gm().hasBoard);
    EXPECT_EQ(s.GetInt("count_ss", 0), kMax);
    EXPECT_EQ(s.GetInt("total_time_play", 0), kMax);
    gm().mapChil.countPlay = kMax;
    gm().mapChil.countLose = kMax;
    Run("tap 0\nwait 0.5");
    EXPECT_EQ(gm().mapChil.countPlay, kMax);
    gm().Replay();
    Run("wait 2");
    EXPECT_EQ(s.GetInt("total_time_play", 0), kMax) << "the replay's level start";
    EXPECT_EQ(gm().mapChil.countLose, kMax) << "the replay counts a restart";
}

}  // namespace
