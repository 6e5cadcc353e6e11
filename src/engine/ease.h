#pragma once
// Standard easing curves. A tween that names none uses kDefaultEase (OutQuad).
#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for t in [0, 1]; 0 -> 0 and 1 -> 1 for every curve.
float Evaluate(Ease ease, float t);

std::optional<Ease> ParseEase(std::string_view name);

}  // namespace engine
