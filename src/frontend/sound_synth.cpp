#include "frontend/sound_synth.h"

#include <cmath>
#include <cstdint>

#include "frontend/music_synth.h"

namespace frontend {
namespace {

constexpr float kTau = 6.2831853f;

std::vector<float> Blip(int rate, float seconds, float f0, float f1, float gain) {
    const int n = static_cast<int>(seconds * rate);
    std::vector<float> s(n);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / n;
        phase += kTau * (f0 + (f1 - f0) * t) / rate;
        const float env = std::min(1.0f, t * 40.0f) * (1.0f - t) * (1.0f - t);
        s[i] = gain * env * std::sin(phase);
    }
    return s;
}

// Bubbles over a low rumble, made to loop without a seam: the rumble runs on
// past the loop's end and that tail is cross-faded into the start, and bubbles
// near the end wrap round to the start, so the level never dips at the join.
std::vector<float> Gurgle(int rate) {
    const int n = rate * 6 / 10;
    const int fade = rate / 20;
    uint32_t seed = 7;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0f;
    };
    std::vector<float> rumble(static_cast<size_t>(n + fade));
    float lp = 0;
    for (float& v : rumble) {
        lp += 0.05f * ((rnd() * 2 - 1) - lp);
        v = lp;
    }
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Two slow swells per loop (whole periods, so they join too), never below 80 %.
        const float swell = 0.9f + 0.1f * std::cos(kTau * 2.0f * i / n);
        float v = rumble[i];
        if (i < fade) {
            const float t = static_cast<float>(i) / fade;
            v = v * std::sqrt(t) + rumble[n + i] * std::sqrt(1.0f - t);
        }
        s[i] = 0.3f * swell * v;
    }
    for (int b = 0; b < 7; ++b) {
        const int start = static_cast<int>(rnd() * n);
        const float f = 350.0f + rnd() * 500.0f;
        const int len = rate / 18;
        float phase = 0;
        for (int i = 0; i < len; ++i) {
            const float t = static_cast<float>(i) / len;
            phase += kTau * f * (1.0f + 0.8f * t) / rate;
            s[(start + i) % n] += 0.22f * (1.0f - t) * std::sin(t * 3.14159f) * std::sin(phase);
        }
    }
    return s;
}

std::vector<float> Chime(int rate) {
    const float notes[] = {659.25f, 830.61f, 987.77f, 1318.5f};
    const int step = rate / 12;
    const int n = step * 4 + rate / 2;
    std::vector<float> s(n, 0.0f);
    for (int k = 0; k < 4; ++k) {
        for (int i = k * step; i < n; ++i) {
            const float t = static_cast<float>(i - k * step) / rate;
            s[i] += 0.18f * std::exp(-t * 6.0f) *
                    (std::sin(kTau * notes[k] * t) + 0.3f * std::sin(kTau * 2 * notes[k] * t));
        }
    }
    return s;
}

std::vector<float> Click(int rate) {
    const int n = rate / 40;
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        s[i] = 0.45f * std::exp(-t * 260.0f) * std::sin(kTau * 1800.0f * t);
    }
    return s;
}

}  // namespace

std::vector<SynthSound> SynthesizeSounds(int rate) {
    return {
        {"sfx/pour", Gurgle(rate)},
        {"sfx/finish", Chime(rate)},
        {"sfx/pickup", Blip(rate, 0.09f, 420.0f, 720.0f, 0.35f)},
        {"sfx/pickdown", Blip(rate, 0.09f, 620.0f, 360.0f, 0.30f)},
        // A refused pour: low and quiet, so it reads as "no" without scolding.
        {"sfx/refuse", Blip(rate, 0.16f, 240.0f, 170.0f, 0.16f)},
        {"sfx/win", Chime(rate)},
        {"sfx/button", Click(rate)},
        {"music/loop", MusicLoop(rate)},
    };
}

}  // namespace frontend
