#pragma once
// The liquid palette (assets/config/palette.json) and the colour of a slot id.
#include <cstdint>
#include <string>
#include <vector>

#include "level/struct_level.h"

namespace gameplay {

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

// Drawn for the hidden-layer marker 100 in a Hiden level.
inline constexpr Color kHiddenLayerColor{30, 30, 30, 255};

class Palette {
  public:
    Palette() = default;
    explicit Palette(std::vector<Color> colors) : colors_(std::move(colors)) {}

    // The drawing colour of a slot id: entry id for 0 .. size-1; the marker 100
    // in a Hiden level is dark grey; any other id draws entry 0.
    Color GetColor(int32_t id, TypeLevel typeLevel = TypeLevel::Hiden) const;

    const std::vector<Color>& colors() const { return colors_; }
    int size() const { return static_cast<int>(colors_.size()); }

  private:
    std::vector<Color> colors_;
};

// Reads assets/config/palette.json ({"colors":[{"name":..,"rgba":[r,g,b,a]},..]});
// a missing or broken file gives the built-in palette (same colours).
Palette LoadPalette();
Palette BuiltInPalette();

}  // namespace gameplay
