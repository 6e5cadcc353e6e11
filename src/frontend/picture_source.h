#pragma once
// Where authored pictures come from: SVG files rasterized when they are first
// drawn (desktop), or PNG files rasterized when the game is built (a build
// without librsvg, e.g. the web one). The picture book asks one of these for
// every name it does not draw from data.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/math.h"
#include "frontend/bitmap.h"

namespace frontend {

struct PictureInfo {
    engine::Vec2 size;  // its own size in canvas units
    // Nine-slice border in canvas units: the corners keep this size however
    // large the picture is drawn (0: the picture stretches as a whole).
    float slice = 0;
};

class PictureSource {
  public:
    virtual ~PictureSource() = default;
    virtual std::vector<std::string> Names() const = 0;
    virtual std::optional<PictureInfo> Find(std::string_view name) const = 0;
    // Whether it draws anew at any pixel size (SVG), or hands back fixed pixels (PNG).
    virtual bool Scalable() const { return true; }
    // The picture at `pixelScale` pixels per canvas unit (a source of fixed
    // pixels may hand back its own resolution; the renderer scales it).
    virtual base::Result<Bitmap> Rasterize(std::string_view name, float pixelScale) const = 0;
    // The picture at exactly `width` x `height` pixels where the source can
    // draw any size (else as Rasterize at the width's scale).
    virtual base::Result<Bitmap> RasterizeAt(std::string_view name, int width,
                                             int /*height*/) const {
        const auto info = Find(name);
        return Rasterize(name, info && info->size.x > 0 ? width / info->size.x : 1.0f);
    }
};

}  // namespace frontend
