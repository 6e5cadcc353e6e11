#include "frontend/still_layer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/log.h"

namespace frontend {

StillLayer::StillLayer(SDL_Renderer* renderer) : renderer_(renderer) {}

StillLayer::~StillLayer() {
    Release();
}

void StillLayer::Release() {
    intact_ = false;
    for (SDL_Texture*& t : textures_) {
        if (t)
            SDL_DestroyTexture(t);
        t = nullptr;
    }
    for (std::vector<uint32_t>& p : own_)
        std::vector<uint32_t>().swap(p);
}

void StillLayer::SetOwnPixels(bool on) {
    if (on == ownPixels_)
        return;
    ownPixels_ = on;
    intact_ = false;
    items_[0] = items_[1] = items_[2] = 0;
    Release();
}

raster::Target StillLayer::pixels() {
    if (!ownPixels_ || own_[0].empty())
        return {};
    return {own_[0].data(), width_, height_, width_ * 4};
}

void StillLayer::Fit(int width, int height, float pixelScale) {
    if (width != width_ || height != height_ || std::fabs(pixelScale - scale_) >= 1e-4f) {
        items_[0] = items_[1] = items_[2] = 0;
        intact_ = false;
        scale_ = pixelScale;
        if (width != width_ || height != height_) {
            width_ = width;
            height_ = height;
            Release();
        }
    }
    // Our pictures, the kept ones too, are made (and their pages touched)
    // with the size, not in the frame that first draws or keeps one: a first
    // keep cost a popup's opening frame 3-4 ms of fresh pages.
    const size_t n =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    for (auto& own : own_)
        if (ownPixels_ && enabled_ && own.size() != n)
            own.assign(n, 0xFF000000u);
}

void StillLayer::SetEnabled(bool on) {
    enabled_ = on;
    intact_ = false;
    items_[0] = items_[1] = items_[2] = 0;
}

void StillLayer::Drop(int still) {
    // The fullest kept picture that still holds; one kept before the latest
    // addition lies over the one before the first, which stays valid.
    intact_ = false;
    int keep = 0;
    for (int k = 2; k >= 1 && keep == 0; --k)
        if (items_[k] > 0 && items_[k] <= still)
            keep = k;
    if (keep > 0) {
        std::swap(textures_[0], textures_[keep]);
        own_[0].swap(own_[keep]);
        items_[0] = items_[keep];
    } else {
        items_[0] = 0;
    }
    for (int k = std::max(keep, 1); k <= 2; ++k)
        items_[k] = 0;
}

SDL_Texture* StillLayer::Make() {
    // The window's own format: textures blend onto it by SDL's fast
    // blitter, as onto the window, and it is copied back row by row.
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    uint32_t format = window ? SDL_GetWindowPixelFormat(window)
                             : static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN);
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        format = SDL_PIXELFORMAT_RGB888;
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!t) {
        failed_ = true;
        base::log::Warning(
            "still layer: cannot make a {} x {} render target ({}); every item is drawn each "
            "frame",
            width_, height_, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

bool StillLayer::BeginDrawing() {
    if (!enabled_ || failed_ || width_ <= 0 || height_ <= 0)
        return false;
    intact_ = false;
    if (ownPixels_) {
        // Made once for the window's size: no allocation while it stays.
        const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        if (own_[0].size() != n)
            own_[0].assign(n, 0xFF000000u);
        if (items_[0] > 0) {
            const int k = items_[1] == 0 ? 1 : 2;  // as for textures, below
            own_[k] = own_[0];
            items_[k] = items_[0];
        }
        return true;
    }
    if (!textures_[0] && !(textures_[0] = Make()))
        return false;
    if (items_[0] > 0) {
        // Kept as it is before its first addition (one copy of the window):
        // that is what lies under the popups, what comes back when they go.
        // Later additions keep the picture before the latest one too: a
        // list that rests and moves again (the map between flings) goes back
        // to its panel, not to the board under it and the panel drawn anew.
        const int k = items_[1] == 0 ? 1 : 2;
        if (!textures_[k] && !(textures_[k] = Make()))
            return false;
        if (SDL_SetRenderTarget(renderer_, textures_[k]) == 0) {
            SDL_RenderCopy(renderer_, textures_[0], nullptr, nullptr);
            items_[k] = items_[0];
        }
    }
    if (SDL_SetRenderTarget(renderer_, textures_[0]) != 0) {
        failed_ = true;
        items_[0] = items_[1] = items_[2] = 0;
        SDL_SetRenderTarget(renderer_, nullptr);
        base::log::Warning("still layer: cannot draw into a texture ({}); every item is drawn "
                           "each frame",
                           SDL_GetError());
        return false;
    }
    return true;
}

void StillLayer::EndDrawing(int items) {
    if (!ownPixels_)
        SDL_SetRenderTarget(renderer_, nullptr);
    items_[0] = items;
}

void StillLayer::CopyToWindow(const raster::Target* window, const raster::Rect* drawnOver) {
    if (ownPixels_) {
        copied_ = 0;
        if (!window || own_[0].empty()) {
            intact_ = false;
            return;
        }
        const raster::Source picture{own_[0].data(), width_, height_, width_ * 4};
        const bool same = window->pixels == copiedTo_.pixels && window->width == copiedTo_.width &&
                          window->height == copiedTo_.height && window->pitch == copiedTo_.pitch;
        if (partial_ && intact_ && same && drawnOver) {
            raster::CopyRect(*window, picture, *drawnOver);
            copied_ = static_cast<long long>(std::max(drawnOver->w, 0)) * std::max(drawnOver->h, 0);
        } else {
            raster::CopyAll(*window, picture);
            copied_ = static_cast<long long>(width_) * height_;
        }
        intact_ = true;
        copiedTo_ = *window;
        return;
    }
    if (textures_[0])
        SDL_RenderCopy(renderer_, textures_[0], nullptr, nullptr);
}

}  // namespace frontend
