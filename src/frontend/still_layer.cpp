#include "frontend/still_layer.h"

#include <SDL.h>

#include <cmath>

#include "base/log.h"

namespace frontend {

StillLayer::StillLayer(SDL_Renderer* renderer) : renderer_(renderer) {}

StillLayer::~StillLayer() {
    if (texture_)
        SDL_DestroyTexture(texture_);
}

void StillLayer::Fit(int width, int height, float pixelScale) {
    if (width == width_ && height == height_ && std::fabs(pixelScale - scale_) < 1e-4f)
        return;
    items_ = 0;
    scale_ = pixelScale;
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    if (texture_) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
}

void StillLayer::SetEnabled(bool on) {
    enabled_ = on;
    items_ = 0;
}

bool StillLayer::BeginDrawing() {
    if (!enabled_ || failed_ || width_ <= 0 || height_ <= 0)
        return false;
    if (!texture_) {
        // The window's own format: textures blend onto it by SDL's fast
        // blitter, as onto the window, and it is copied back row by row.
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        uint32_t format = window ? SDL_GetWindowPixelFormat(window)
                                 : static_cast<uint32_t>(SDL_PIXELFORMAT_UNKNOWN);
        if (format == SDL_PIXELFORMAT_UNKNOWN)
            format = SDL_PIXELFORMAT_RGB888;
        texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (!texture_) {
            failed_ = true;
            base::log::Warning(
                "still layer: cannot make a {} x {} render target ({}); every item is drawn "
                "each frame",
                width_, height_, SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    if (SDL_SetRenderTarget(renderer_, texture_) != 0) {
        failed_ = true;
        base::log::Warning("still layer: cannot draw into a texture ({}); every item is drawn "
                           "each frame",
                           SDL_GetError());
        return false;
    }
    return true;
}

void StillLayer::EndDrawing(int items) {
    SDL_SetRenderTarget(renderer_, nullptr);
    items_ = items;
}

void StillLayer::CopyToWindow() {
    if (texture_)
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

}  // namespace frontend
