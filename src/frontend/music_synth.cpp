// The music: a calm 16-second loop of soft pad chords under a plucked
// pentatonic line, made from sines. Every note's tail wraps round to the
// start, so the loop joins without a seam.
#include "frontend/music_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace frontend {
namespace {

constexpr float kTau = 6.2831853f;

float Midi(int note) {
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

// Adds a note of `seconds` from `start` (samples), wrapping past the end.
void AddPad(std::vector<float>& s, int rate, int start, float seconds, float f, float gain) {
    const int n = static_cast<int>(s.size());
    const int len = static_cast<int>(seconds * rate);
    for (int i = 0; i < len; ++i) {
        const float t = static_cast<float>(i) / len;
        // Slow swell in and out, so chords overlap softly.
        const float env = std::sin(3.14159f * t);
        const float x = static_cast<float>(i) / rate;
        const float v = std::sin(kTau * f * x) + 0.25f * std::sin(kTau * 2.0f * f * x + 0.7f) +
                        0.08f * std::sin(kTau * 3.0f * f * x);
        s[static_cast<size_t>((start + i) % n)] += gain * env * env * v;
    }
}

void AddPluck(std::vector<float>& s, int rate, int start, float f, float gain) {
    const int n = static_cast<int>(s.size());
    const int len = rate * 2;
    for (int i = 0; i < len; ++i) {
        const float x = static_cast<float>(i) / rate;
        const float env = std::min(1.0f, x * 200.0f) * std::exp(-x * 3.2f);
        const float v =
            std::sin(kTau * f * x) + 0.3f * std::sin(kTau * 2.0f * f * x) * std::exp(-x * 6);
        s[static_cast<size_t>((start + i) % n)] += gain * env * v;
    }
}

}  // namespace

std::vector<float> MusicLoop(int rate) {
    constexpr float kBar = 4.0f;  // seconds per chord
    const int bars = 4;
    std::vector<float> s(static_cast<size_t>(rate * kBar * bars), 0.0f);
    // Cmaj7, Am7, Fmaj7, G6: no tension, nothing that asks to be resolved.
    const int chords[4][4] = {
        {48, 55, 59, 64}, {45, 52, 55, 60}, {41, 48, 52, 57}, {43, 50, 52, 59}};
    for (int b = 0; b < bars; ++b) {
        const int start = static_cast<int>(b * kBar * rate) - rate / 2;
        for (int note : chords[b])
            AddPad(s, rate, (start + static_cast<int>(s.size())) % static_cast<int>(s.size()),
                   kBar + 1.0f, Midi(note), 0.05f);
    }
    // A slow line on the C major pentatonic, two notes a second, some rests.
    const int scale[] = {72, 74, 76, 79, 81, 84};
    uint32_t seed = 11;
    int degree = 2;
    for (int step = 0; step < bars * 8; ++step) {
        seed = seed * 1664525u + 1013904223u;
        const int r = static_cast<int>((seed >> 16) % 7);
        if (r == 0 || (step % 8) == 7)
            continue;  // a breath
        degree = std::clamp(degree + (r % 3) - 1, 0, 5);
        AddPluck(s, rate, step * rate / 2, Midi(scale[degree]), 0.06f);
    }
    return s;
}

}  // namespace frontend
