#pragma once
// The frames of time. Scaled time (game seconds) follows timeScale; unscaled
// time is real frame time. Both advance once per Engine::Step.
#include <cstdint>

namespace engine {

struct Clock {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;          // scaled frame time of the current frame
    float unscaledDeltaTime = 0.0f;  // real frame time of the current frame
    double time = 0.0;               // scaled seconds since start
    double unscaledTime = 0.0;       // real seconds since start
    double realtimeSinceStartup = 0.0;
    uint64_t frameCount = 0;  // frames stepped so far; the current frame's number
};

enum class TimeKind { Scaled, Unscaled };

}  // namespace engine
