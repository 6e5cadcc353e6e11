// Synthesized sounds and the SDL mixer on SDL's dummy audio driver.
#include "frontend/sdl_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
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
}

// The fill sound loops while a tube fills: played round twice, its level in
// every 20 ms stays near the usual level (no pulse at the join or anywhere),
// and the join is no bigger a step than the sound's own.
TEST(SoundSynth, TheFillSoundLoopsWithoutASeam) {
    auto sounds = frontend::SynthesizeSounds();
    const auto& pour = sounds[0].samples;
    ASSERT_EQ(sounds[0].name, "sfx/pour");
    std::vector<float> twice = pour;
    twice.insert(twice.end(), pour.begin(), pour.end());
    const size_t window = frontend::kSampleRate / 50;
    std::vector<double> levels;
    for (size_t at = 0; at + window <= twice.size(); at += window / 2) {
        double e = 0;
        for (size_t i = at; i < at + window; ++i)
            e += twice[i] * twice[i];
        levels.push_back(std::sqrt(e / window));
    }
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double usual = sorted[sorted.size() / 2];
    for (size_t k = 0; k < levels.size(); ++k)
        EXPECT_GT(levels[k], 0.5 * usual) << "quiet at " << k * 10 << " ms";
    float step = 0;
    for (size_t i = 1; i < pour.size(); ++i)
        step = std::max(step, std::fabs(pour[i] - pour[i - 1]));
    EXPECT_LE(std::fabs(pour.front() - pour.back()), step);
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
