#pragma once
// The SVG text of a tube's glass, of its decoration over the liquid and of
// the lifted tube's ring, from the outline of glass_profile.h and a tube
// skin's picture data. Private to the picture book.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/picture.h"
#include "frontend/bitmap.h"

namespace frontend::detail {

// `fill="#RRGGBB" fill-opacity="A"`.
std::string SvgColor(Rgba c);

// What of a glass is drawn: the glass under the liquid, the liquid's mask,
// the decoration over the liquid, or glass and decoration in one (a tile).
enum class GlassPart { Glass, Mask, Front, Whole };

// On a 258 x 460 view box; `pic` null for the plain glass of the shape.
std::string GlassSvg(const engine::Picture* pic, std::string_view shape, GlassPart part);
// The ring round the glass's outer edge, on the box widened by `ring` units.
std::string OutlineSvg(const engine::Picture* pic, std::string_view shape, int ring);

}  // namespace frontend::detail
