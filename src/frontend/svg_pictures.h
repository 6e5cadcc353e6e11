#pragma once
// SVG pictures rasterized with librsvg (and cairo) at any pixel scale.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "frontend/bitmap.h"
#include "frontend/picture_source.h"

namespace frontend {

// An SVG document drawn into a `width` x `height` bitmap (its view box fills it).
base::Result<Bitmap> RasterizeSvg(std::string_view svg, int width, int height);

// Every *.svg under a folder, named by its path without the extension
// ("icon/hint" is icon/hint.svg). The root element's width and height are the
// picture's own size in canvas units; an attribute data-slice="N" on it gives
// the nine-slice border.
class SvgPictures final : public PictureSource {
  public:
    // A missing folder gives an empty source; a file that does not parse is an error naming it.
    static base::Result<std::unique_ptr<SvgPictures>> Load(const std::filesystem::path& folder);

    std::vector<std::string> Names() const override;
    std::optional<PictureInfo> Find(std::string_view name) const override;
    base::Result<Bitmap> Rasterize(std::string_view name, float pixelScale) const override;
    base::Result<Bitmap> RasterizeAt(std::string_view name, int width, int height) const override;

  private:
    struct Entry {
        std::string svg;
        PictureInfo info;
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

// The size a picture of `size` canvas units takes at `pixelScale`: at least
// 1 pixel, at most 4096 on a side.
void PixelSize(engine::Vec2 size, float pixelScale, int& width, int& height);

}  // namespace frontend
