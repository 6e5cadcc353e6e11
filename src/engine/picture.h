#pragma once
// A picture described as data, drawn by the front end without image files.
// How the fields read depends on what the picture is of:
// - background: `shape` "gradient", `colors` top then bottom, `pattern` an overlay
//   ("none", "bubbles", "waves", "dots", "stripes", "stars") or a scene ("hills", "sea",
//   "mountains", "city", "clouds", "diamonds");
// - tube: `shape` the glass outline ("classic", "flask", "round", "square", "slim",
//   "hourglass", "potion", "test_tube"), `colors` glass then outline, `roundness` of the
//   bottom (0 square .. 1 half-circle), `neck` the mouth's width over the body's,
//   `pattern` the decoration over the liquid ("none", "stripes", "frost", "dots", "facets",
//   "scale", "waves", "stars", "rings", "grid", "diamonds", "metal");
// - lid: `shape` ("cork", "cap", "dome", "crown", "flat", "screw", "heart", "star", "gem",
//   "knob", "wax", "nut"),
//   `colors` body then accent;
// - map badge or tile: `shape` ("star", "crown", "tile"), `colors` fill then outline,
//   `count` how many of the shape are drawn.
// Colours are "#RRGGBB" or "#RRGGBBAA".
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace engine {

struct Picture {
    std::string shape;
    std::vector<std::string> colors;
    std::string pattern = "none";
    float roundness = 0;
    float neck = 1;
    int32_t count = 1;
};
WATERSORT_JSON_RECORD(Picture, shape, colors, pattern, roundness, neck, count)

// A skin's picture as the renderer needs it; the game's skin list fills these.
struct SkinPicture {
    int id = 0;
    int typeSkin = 0;  // 0 background, 1 tube, 2 lid
    Picture picture;
};

}  // namespace engine
