// Synthesized sounds and the SDL mixer on SDL's dummy audio driver.
#include "frontend/sdl_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "frontend/sound_synth.h"

namespace {

TEST(SoundSynth, EverySoundThePlayCodeAsksForIsMadeAudibleAndInRange) {
    auto sounds = frontend::SynthesizeSounds();
    for (const char* name :
         {"sfx/pour", "sfx/finish", "sfx/pickup", "sfx/pickdown", "sfx/button"}) {
        auto it = std::find_if(sounds.begin(), sounds.end(),
                               [&](const frontend::SynthSound& s) { return s.name == name; });
        ASSERT_NE(it, sounds.end()) << name;
        float peak = 0;
        for (float v : it->samples)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_LT(it->samples.size(), static_cast<size_t>(frontend::kSampleRate)) << name;
    }
    // The looped fill sound starts and ends near silence, so the loop does not click.
    const auto& pour = sounds[0].samples;
    EXPECT_LT(std::fabs(pour.front()), 0.02f);
    EXPECT_LT(std::fabs(pour.back()), 0.02f);
}

TEST(SdlAudio, PlaysStopsAndEndsSoundsAndClampsTheMasterVolume) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::SdlAudio audio;
    const engine::SoundHandle click = audio.Play("sfx/button");
    const engine::SoundHandle loop = audio.Play("sfx/pour", true);
    EXPECT_NE(click, 0u);
    EXPECT_TRUE(audio.IsPlaying(loop));
    audio.Stop(loop);
    EXPECT_FALSE(audio.IsPlaying(loop));
    EXPECT_EQ(audio.Play("sfx/none"), 0u);
    audio.SetMasterVolume(3.0f);
    EXPECT_FLOAT_EQ(audio.MasterVolume(), 1.0f);
    audio.SetMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio.MasterVolume(), 0.0f);
    // More sounds than voices: the newest still plays.
    engine::SoundHandle last = 0;
    for (int i = 0; i < 40; ++i)
        last = audio.Play("sfx/finish");
    EXPECT_TRUE(audio.IsPlaying(last));
    EXPECT_LE(audio.voicesInUse(), 16);
}

}  // namespace
