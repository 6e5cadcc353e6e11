#pragma once
// The game's sounds, made at start from a few oscillators and noise: the fill
// (a gurgle that loops without a seam), the finish chime, the lift and lower blips, the button
// click. Mono float samples in -1..1.
#include <string>
#include <utility>
#include <vector>

namespace frontend {

inline constexpr int kSampleRate = 44100;

struct SynthSound {
    std::string name;  // the name play code asks for, e.g. "sfx/pour"
    std::vector<float> samples;
};

std::vector<SynthSound> SynthesizeSounds(int sampleRate = kSampleRate);

}  // namespace frontend
