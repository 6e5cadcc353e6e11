#pragma once
// The game's background music as synthesized samples (mono, -1..1), played
// looped as "music/loop".
#include <vector>

namespace frontend {

std::vector<float> MusicLoop(int sampleRate);

}  // namespace frontend
