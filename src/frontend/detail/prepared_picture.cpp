#include "frontend/detail/prepared_picture.h"

#include <cmath>

#include "frontend/soft_raster.h"

namespace frontend::detail {

base::Result<PreparedPicture> PreparePicture(const PictureBook& book, const std::string& name,
                                             int width, int height, float scale, uint32_t tint) {
    const bool scalable = book.Scalable(name);
    std::optional<DrawnPicture> pic =
        width > 0 ? book.DrawAtPixels(name, width, height) : book.Draw(name, scale);
    if (!pic)
        return base::MakeError("the front end cannot draw picture \"" + name + "\"");
    PreparedPicture out;
    Bitmap& b = out.argb;
    b = std::move(pic->bitmap);
    if (tint != 0xFFFFFFFFu) {
        const uint32_t m[4] = {tint >> 24, (tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF};
        for (uint32_t& px : b.pixels) {
            uint32_t o = 0;
            for (int c = 0; c < 4; ++c)
                o |= (((px >> (8 * c)) & 0xFF) * m[c] + 127) / 255 << (8 * c);
            px = o;
        }
    }
    // As ARGB8888: the software renderer's windows are RGB888, and SDL blends
    // that pair with its fast blitter (other orders take a generic, slow one).
    for (uint32_t& px : b.pixels)
        px = (px & 0xFF00FF00u) | ((px & 0xFFu) << 16) | ((px >> 16) & 0xFFu);
    out.size = pic->size;
    out.slice = book.Slice(name);
    out.scale = scalable ? scale : 0.0f;
    out.opaque = true;
    for (uint32_t px : b.pixels)
        out.opaque = out.opaque && (px >> 24) == 0xFF;
    // A panel's middle, inside its corners, is often solid: copied without
    // blending, only its rim is blended (see SdlRenderer::CopySliced).
    if (out.slice > 0 && pic->size.x > 0 && pic->size.y > 0) {
        // (rounded as the composed pictures cut their middle piece)
        const int sx = static_cast<int>(std::lround(out.slice * b.width / pic->size.x));
        const int sy = static_cast<int>(std::lround(out.slice * b.height / pic->size.y));
        out.opaqueMiddle = b.width > 2 * sx && b.height > 2 * sy;
        for (int y = sy; out.opaqueMiddle && y < b.height - sy; ++y)
            for (int x = sx; x < b.width - sx; ++x)
                if ((b.pixels[static_cast<size_t>(y) * b.width + x] >> 24) != 0xFF) {
                    out.opaqueMiddle = false;
                    break;
                }
    }
    return out;
}

base::Result<PreparedPicture> ComposePicture(const PictureBook& book, const std::string& name,
                                             int w, int h, float scale, uint32_t tint, int cx,
                                             int cy) {
    auto base = PreparePicture(book, name, 0, 0, scale, 0xFFFFFFFFu);
    if (!base)
        return base::MakeError(base.error());
    const int tw = base->argb.width, th = base->argb.height;
    // Composed as the renderer composes on the main thread (our own pixel
    // loops), so a picture is the same whichever thread made it.
    const int sx = static_cast<int>(std::lround(base->slice * tw / base->size.x));
    const int sy = static_cast<int>(std::lround(base->slice * th / base->size.y));
    const int srcX[4] = {0, sx, tw - sx, tw}, srcY[4] = {0, sy, th - sy, th};
    const int dstX[4] = {0, cx, w - cx, w}, dstY[4] = {0, cy, h - cy, h};
    PreparedPicture out;
    out.argb = Bitmap(w, h);
    const raster::Target dst{out.argb.pixels.data(), w, h, w * 4};
    const raster::Source src{base->argb.pixels.data(), tw, th, tw * 4};
    raster::ComposeNine(dst, src,
                        {static_cast<uint8_t>(tint >> 24), static_cast<uint8_t>(tint >> 16),
                         static_cast<uint8_t>(tint >> 8), static_cast<uint8_t>(tint)},
                        srcX, srcY, dstX, dstY);
    out.size = base->size;
    out.slice = base->slice;
    out.scale = scale;
    out.opaque = false;
    out.opaqueMiddle = base->opaqueMiddle;
    return out;
}

}  // namespace frontend::detail
