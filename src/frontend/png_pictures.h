#pragma once
// Pictures rasterized ahead of time into PNG files, for a build that cannot
// rasterize SVG at run time (the web build). The folder holds one
// <name>.png per picture and index.json:
//   {"pixelScale": 2, "pictures": [{"name": "icon/hint", "size": [96, 96], "slice": 0}, ...]}
// WritePngPictures makes such a folder from any source (the build step).
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"
#include "frontend/picture_source.h"

namespace frontend {

class PngPictures final : public PictureSource {
  public:
    // Reads the index; the PNG files are read when first rasterized.
    static base::Result<std::unique_ptr<PngPictures>> Load(const std::filesystem::path& folder);

    std::vector<std::string> Names() const override;
    std::optional<PictureInfo> Find(std::string_view name) const override;
    bool Scalable() const override { return false; }
    // The PNG as it was written (its own pixel scale, whatever is asked).
    base::Result<Bitmap> Rasterize(std::string_view name, float pixelScale) const override;

  private:
    std::filesystem::path folder_;
    std::map<std::string, PictureInfo, std::less<>> entries_;
};

// Rasterizes every picture of `source` at `pixelScale` into `folder` (made if
// missing) with its index.
base::Result<void> WritePngPictures(const PictureSource& source,
                                    const std::filesystem::path& folder, float pixelScale);

}  // namespace frontend
