/*
 * Serves scaled textures from a small cache searched by size, source pointer and name. A hit only
 * refreshes the entry's frame stamp; a miss first evicts the entry with the lowest stamp if the
 * cache is full, then renders the source into a new target texture and stores it. The cache owns
 * what it returns, so a pointer from Get can dangle after a later Get or Clear.
 */
#include "frontend/sized_copies.h"

#include <SDL.h>

#include "base/log.h"

namespace frontend {

SizedCopies::SizedCopies(SDL_Renderer* renderer) : renderer_(renderer) {
    copies_.reserve(kMaxCopies);
}

SizedCopies::~SizedCopies() {
    // Has to run while the renderer is alive, since SDL_DestroyRenderer frees its textures too.
    Clear();
}

void SizedCopies::Clear() {
    for (Copy& c : copies_)
        if (c.texture)
            SDL_DestroyTexture(c.texture);
    copies_.clear();
}

SDL_Texture* SizedCopies::Get(const std::string& name, SDL_Texture* source, int width, int height,
                              uint64_t frame) {
    if (!source || failed_ || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    for (Copy& c : copies_) {
        // The source too: a texture drawn anew under the same name is another picture.
        if (c.width == width && c.height == height && c.source == source && c.name == name) {
            c.lastFrame = frame;
            return c.texture;
        }
    }
    if (static_cast<int>(copies_.size()) >= kMaxCopies) {
        // The copy used longest ago makes room.
        size_t oldest = 0;
        for (size_t i = 1; i < copies_.size(); ++i)
            if (copies_[i].lastFrame < copies_[oldest].lastFrame)
                oldest = i;
        SDL_DestroyTexture(copies_[oldest].texture);
        // Order carries no meaning here, so the last entry fills the gap and nothing else shifts.
        copies_[oldest] = std::move(copies_.back());
        copies_.pop_back();
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) {
        // Stays set, even through Clear: every later Get returns null, so the warning is logged
        // once.
        failed_ = true;
        base::log::Warning("particles: cannot make a {} x {} render target ({}); they are drawn "
                           "scaled",
                           width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &mode);
    bool ok = SDL_SetRenderTarget(renderer_, t) == 0;
    if (ok) {
        // The picture's own pixels, alpha and all, scaled smoothly once.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        // Blending onto the cleared target would multiply colour by alpha here and again at
        // drawing: white at alpha 128 would be stored as about 128 and add about 64.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        ok = SDL_RenderCopy(renderer_, source, nullptr, nullptr) == 0;
        SDL_SetTextureColorMod(source, r, g, b);
        SDL_SetTextureAlphaMod(source, a);
        SDL_SetTextureBlendMode(source, mode);
    }
    SDL_SetRenderTarget(renderer_, before);
    if (!ok) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    copies_.push_back({name, source, width, height, t, frame});
    return t;
}

}  // namespace frontend
