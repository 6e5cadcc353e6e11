/*
 * Reads a folder of SVG files into memory and draws them on request as straight-alpha RGBA
 * bitmaps. Load takes each picture's size and slice border from the root tag by plain text search
 * and draws it once as a check. Only the text is kept, so Rasterize and RasterizeAt parse it anew
 * at each call. Both end in RasterizeSvg, which has librsvg draw into a cairo surface and then
 * converts the pixels. In the browser build that function returns an error, so Load fails there at
 * the first .svg file.
 */
#include "frontend/svg_pictures.h"

#ifndef __EMSCRIPTEN__
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/resources.h"

namespace frontend {
namespace {

// The value of attribute `name` on the root <svg> element, or empty.
std::string RootAttribute(std::string_view svg, std::string_view name) {
    const size_t open = svg.find("<svg");
    if (open == std::string_view::npos)
        return {};
    const size_t close = svg.find('>', open);
    std::string_view tag = svg.substr(open, close == std::string_view::npos ? close : close - open);
    // The leading space keeps "width" from matching inside "stroke-width"; the value must be in
    // double quotes.
    const std::string key = " " + std::string(name) + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string_view::npos)
        return {};
    const size_t start = at + key.size();
    const size_t end = tag.find('"', start);
    return end == std::string_view::npos ? std::string()
                                         : std::string(tag.substr(start, end - start));
}

float Number(const std::string& text) {
    // Plain decimal numbers only ("12", "12.5"); a unit suffix is ignored.
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // No digits at all, as with a missing attribute, gives 0: Load refuses that as a size and
    // keeps it as a slice.
    return end == text.c_str() ? 0.0f : v;
}

}  // namespace

void PixelSize(engine::Vec2 size, float pixelScale, int& width, int& height) {
    // Rounded first, then clamped: 10 units at 0.04 round to 0 and become 1 pixel. Each side is
    // clamped alone, so 8000 x 100 at scale 1 gives 4096 x 100.
    width = std::clamp(static_cast<int>(std::lround(size.x * pixelScale)), 1, 4096);
    height = std::clamp(static_cast<int>(std::lround(size.y * pixelScale)), 1, 4096);
}

#ifdef __EMSCRIPTEN__
// librsvg does not build for the browser: its pictures come baked as PNG
// (watersort-tools bake-pictures), so nothing should ask for this there.
base::Result<Bitmap> RasterizeSvg(std::string_view, int, int) {
    return base::MakeError("the web build has no SVG rasterizer; bake the pictures as PNG");
}
#else
base::Result<Bitmap> RasterizeSvg(std::string_view svg, int width, int height) {
    GError* err = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!h) {
        std::string why = err ? err->message : "unknown error";
        if (err)
            g_error_free(err);
        return base::MakeError("SVG does not parse: " + why);
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const gboolean ok = rsvg_handle_render_document(h, cr, &viewport, &err);
    // Context and handle are released before the result is checked, so both outcomes free them;
    // the surface stays, since its pixels are read below.
    cairo_destroy(cr);
    g_object_unref(h);
    if (!ok) {
        std::string why = err ? err->message : "unknown error";
        if (err)
            g_error_free(err);
        cairo_surface_destroy(surface);
        return base::MakeError("SVG does not draw: " + why);
    }
    // Cairo may still hold drawing back; it must be finished before the memory is read directly.
    cairo_surface_flush(surface);
    Bitmap b(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are stepped by cairo's stride in bytes, which may be more than width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Cairo keeps premultiplied 0xAARRGGBB; bitmaps are straight RGBA bytes.
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
            // Divides the alpha back out, rounding to nearest: red 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128. Alpha 0 would divide by zero, and at 255 both forms are equal.
            if (a > 0 && a < 255) {
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                bl = std::min<uint32_t>(255, (bl * 255 + a / 2) / a);
            }
            // Red and blue change places: opaque 0xFFFF8000 is stored as 0xFF0080FF.
            b.pixels[static_cast<size_t>(y) * width + x] = r | (g << 8) | (bl << 16) | (a << 24);
        }
    }
    cairo_surface_destroy(surface);
    return b;
}
#endif

base::Result<std::unique_ptr<SvgPictures>> SvgPictures::Load(const std::filesystem::path& folder) {
    auto out = std::unique_ptr<SvgPictures>(new SvgPictures());
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return out;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".svg")
            continue;
        auto text = base::resources::ReadFile(it->path());
        if (!text)
            return base::MakeError(text.error());
        std::filesystem::path rel = std::filesystem::relative(it->path(), folder, ec);
        rel.replace_extension();
        // Forward slashes on every platform, so a name like "icon/hint" is the same everywhere.
        const std::string name = rel.generic_string();
        Entry e;
        e.svg = std::move(*text);
        e.info.size = {Number(RootAttribute(e.svg, "width")),
                       Number(RootAttribute(e.svg, "height"))};
        e.info.slice = Number(RootAttribute(e.svg, "data-slice"));
        if (e.info.size.x <= 0 || e.info.size.y <= 0)
            return base::MakeError(
                it->path().string() +
                ": the <svg> element needs a width and a height in canvas units");
        // Parse once now, so a broken file is reported at start, not mid-game.
        if (auto probe = RasterizeSvg(e.svg, 1, 1); !probe)
            return base::MakeError(it->path().string() + ": " + probe.error());
        out->entries_[name] = std::move(e);
    }
    return out;
}

// In sorted order, as the map keeps its keys.
std::vector<std::string> SvgPictures::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, e] : entries_)
        names.push_back(name);
    return names;
}

std::optional<PictureInfo> SvgPictures::Find(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end())
        return std::nullopt;
    return it->second.info;
}

base::Result<Bitmap> SvgPictures::Rasterize(std::string_view name, float pixelScale) const {
    auto it = entries_.find(name);
    if (it == entries_.end())
        return base::MakeError("no SVG picture \"" + std::string(name) + "\"");
    int w = 0, h = 0;
    PixelSize(it->second.info.size, pixelScale, w, h);
    return RasterizeSvg(it->second.svg, w, h);
}

// The picture's own size plays no part here, so proportions are up to the caller; zero or negative
// sides become 1 pixel.
base::Result<Bitmap> SvgPictures::RasterizeAt(std::string_view name, int width, int height) const {
    auto it = entries_.find(name);
    if (it == entries_.end())
        return base::MakeError("no SVG picture \"" + std::string(name) + "\"");
    return RasterizeSvg(it->second.svg, std::clamp(width, 1, 4096), std::clamp(height, 1, 4096));
}

}  // namespace frontend
