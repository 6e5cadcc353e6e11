#include "frontend/detail/prepared_picture.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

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
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target)
        return base::MakeError(std::string("cannot make a surface: ") + SDL_GetError());
    SDL_Renderer* sw = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* t =
        sw ? SDL_CreateTexture(sw, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th)
           : nullptr;
    if (!t) {
        std::string why = SDL_GetError();
        if (sw)
            SDL_DestroyRenderer(sw);
        SDL_FreeSurface(target);
        return base::MakeError("cannot compose a picture: " + why);
    }
    SDL_UpdateTexture(t, nullptr, base->argb.pixels.data(), tw * 4);
    // As the window's own textures are drawn: smooth scaling, and the nine
    // pieces copied as they are (alpha too), corners unscaled, tinted.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(t, tint >> 24, (tint >> 16) & 0xFF, (tint >> 8) & 0xFF);
    SDL_SetTextureAlphaMod(t, tint & 0xFF);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawBlendMode(sw, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sw, 0, 0, 0, 0);
    SDL_RenderClear(sw);
    const int sx = static_cast<int>(std::lround(base->slice * tw / base->size.x));
    const int sy = static_cast<int>(std::lround(base->slice * th / base->size.y));
    const int srcX[4] = {0, sx, tw - sx, tw}, srcY[4] = {0, sy, th - sy, th};
    const int dstX[4] = {0, cx, w - cx, w}, dstY[4] = {0, cy, h - cy, h};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const SDL_Rect src{srcX[c], srcY[r], srcX[c + 1] - srcX[c], srcY[r + 1] - srcY[r]};
            const SDL_Rect dst{dstX[c], dstY[r], dstX[c + 1] - dstX[c], dstY[r + 1] - dstY[r]};
            if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0)
                SDL_RenderCopy(sw, t, &src, &dst);
        }
    }
    SDL_RenderFlush(sw);
    PreparedPicture out;
    out.argb = Bitmap(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(
            &out.argb.pixels[static_cast<size_t>(y) * w],
            static_cast<const uint8_t*>(target->pixels) + static_cast<size_t>(y) * target->pitch,
            static_cast<size_t>(w) * 4);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(sw);
    SDL_FreeSurface(target);
    out.size = base->size;
    out.slice = base->slice;
    out.scale = scale;
    out.opaque = false;
    out.opaqueMiddle = base->opaqueMiddle;
    return out;
}

}  // namespace frontend::detail
