#pragma once
// The outline of a tube glass as a polyline of (height, half-width) pairs, in
// units of the picture: height 0 at the bottom .. 1 at the mouth, half-width
// as a fraction of the picture width. The glass picture and the liquid mask
// both come from it, so the liquid always sits exactly inside the glass.
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace frontend {

struct GlassShape {
    float neck = 1.0f;               // mouth width over body width
    float roundness = 1.0f;          // bottom: 0 square .. 1 half-circle
    float aspect = 460.0f / 258.0f;  // picture height over width
};

// Points bottom first; x = height (0..1), y = half-width. Always at least two.
std::vector<engine::Vec2> GlassOutline(std::string_view shape, const GlassShape& s);
// The same outline moved inwards by `inset` (fraction of the width), for the
// inside of the glass.
std::vector<engine::Vec2> InsetOutline(const std::vector<engine::Vec2>& outline, float inset,
                                       float aspect);
// The half-width at height v (linear between points; 0 outside 0..1).
float HalfWidthAt(const std::vector<engine::Vec2>& outline, float v);

}  // namespace frontend
