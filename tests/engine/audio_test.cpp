#include "engine/audio.h"

#include <gtest/gtest.h>

namespace {

// A long headless run plays sounds without end; the null backend must not
// keep every one.
TEST(NullAudio, KeepsABoundedRecentHistoryAndCountsEverySound) {
    engine::NullAudio audio;
    engine::SoundHandle loop = audio.Play("sfx/pour", true);
    constexpr int kPlays = 100000;
    for (int i = 0; i < kPlays; ++i)
        audio.Play(i % 2 ? "sfx/pickup" : "sfx/pickdown");
    EXPECT_LE(audio.played().size(), 2 * engine::NullAudio::kHistory);
    EXPECT_GE(audio.played().size(), engine::NullAudio::kHistory);
    EXPECT_EQ(audio.played().back().sound, "sfx/pickup");
    EXPECT_EQ(audio.CountPlayed("sfx/pickup"), kPlays / 2);
    EXPECT_EQ(audio.CountPlayed("sfx/pour"), 1);
    EXPECT_TRUE(audio.IsPlaying(loop)) << "a looped sound plays until stopped";
    const engine::SoundHandle last = audio.Play("sfx/finish");
    EXPECT_TRUE(audio.IsPlaying(last));
    audio.Stop(loop);
    EXPECT_FALSE(audio.IsPlaying(loop));
    audio.Clear();
    EXPECT_EQ(audio.CountPlayed("sfx/pickup"), 0);
}

}  // namespace
