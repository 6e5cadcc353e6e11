#include "frontend/texture_cache.h"

#include <SDL.h>

#include <cmath>

#include "base/log.h"

namespace frontend {

TextureCache::TextureCache(SDL_Renderer* renderer, PictureBook book)
    : renderer_(renderer), book_(std::move(book)) {}

TextureCache::~TextureCache() {
    for (auto& [name, e] : entries_) {
        if (e.texture)
            SDL_DestroyTexture(e.texture);
    }
}

void TextureCache::SetPixelScale(float scale) {
    if (!(scale > 0) || std::fabs(scale - scale_) < 1e-4f)
        return;
    scale_ = scale;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.scale > 0) {
            SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

base::Result<void> TextureCache::Load(const std::string& name) {
    const bool scalable = book_.Scalable(name);
    std::optional<DrawnPicture> pic = book_.Draw(name, scale_);
    if (!pic)
        return base::MakeError("the front end cannot draw picture \"" + name + "\"");
    const Bitmap& b = pic->bitmap;
    // From a surface, so the texture takes the renderer's own pixel format
    // (the software renderer blends that one fastest).
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(b.pixels.data()), b.width,
                                           b.height, 32, b.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s)
        return base::MakeError(std::string("cannot make a picture surface: ") + SDL_GetError());
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (!t)
        return base::MakeError("cannot upload picture " + name + ": " + SDL_GetError());
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    Entry e;
    e.texture = t;
    e.size = pic->size;
    e.slice = book_.Slice(name);
    e.scale = scalable ? scale_ : 0.0f;
    e.opaque = true;
    for (uint32_t px : b.pixels)
        e.opaque = e.opaque && (px >> 24) == 0xFF;
    if (Entry* old = entries_.count(name) ? &entries_[name] : nullptr; old && old->texture)
        SDL_DestroyTexture(old->texture);
    entries_[name] = e;
    ++uploads_;
    return {};
}

const TextureCache::Entry* TextureCache::Get(const std::string& name) {
    auto it = entries_.find(name);
    if (it != entries_.end())
        return &it->second;
    if (warned_.count(name) == 0 && book_.Size(name)) {
        if (auto ok = Load(name); ok)
            return &entries_[name];
        else
            base::log::Error("{}", ok.error());
    }
    if (warned_.insert(name).second)
        base::log::Warning(
            "picture \"{}\" is not known to the front end; drawn as a plain rectangle", name);
    return nullptr;
}

}  // namespace frontend
