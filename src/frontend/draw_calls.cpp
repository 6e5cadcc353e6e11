#include "frontend/draw_calls.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/log.h"

namespace frontend {

namespace {

bool OwnFormat(uint32_t format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

raster::Rgba ToRgba(const SDL_Color& c) {
    return {c.r, c.g, c.b, c.a};
}

constexpr const char* kDrawnThroughSdl = "watersort.drawn-through-sdl";

// The pixels a fill or copy can reach: its rectangle, widened to whole
// pixels, within the clip.
raster::Rect Reach(float x, float y, float w, float h, const raster::Rect& clip) {
    const int x0 = static_cast<int>(std::floor(std::min(x, x + w))) - 1;
    const int y0 = static_cast<int>(std::floor(std::min(y, y + h))) - 1;
    const int x1 = static_cast<int>(std::ceil(std::max(x, x + w))) + 1;
    const int y1 = static_cast<int>(std::ceil(std::max(y, y + h))) + 1;
    const int cx0 = std::max(x0, clip.x), cy0 = std::max(y0, clip.y);
    const int cx1 = std::min(x1, clip.x + clip.w), cy1 = std::min(y1, clip.y + clip.h);
    if (cx1 <= cx0 || cy1 <= cy0)
        return {};
    return {cx0, cy0, cx1 - cx0, cy1 - cy0};
}

}  // namespace

bool DrawsOwnPixels(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strcmp(info.name, "software") != 0)
        return false;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    return surface && OwnFormat(surface->format->format);
}

void MarkDrawnThroughSdl(SDL_Window* window) {
    if (window)
        SDL_SetWindowData(window, kDrawnThroughSdl, window);
}

SDL_Texture* MakeTexture(SDL_Renderer* renderer, int w, int h, const void* pixels, int pitch) {
    const int access =
        DrawsOwnPixels(renderer) ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, w, h);
    if (!t)
        return nullptr;
    if (pixels)
        SDL_UpdateTexture(t, nullptr, pixels, pitch);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

TexturePixels::TexturePixels(SDL_Texture* texture) : texture_(nullptr) {
    uint32_t format = 0;
    int w = 0, h = 0;
    if (!texture || SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888)
        return;
    void* p = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &p, &pitch) != 0)
        return;
    texture_ = texture;
    source_ = {static_cast<const uint32_t*>(p), w, h, pitch};
}

TexturePixels::~TexturePixels() {
    if (texture_)
        SDL_UnlockTexture(texture_);
}

raster::Target TexturePixels::target() const {
    // Locked, the texture's pixels are ours to write until the unlock.
    return {const_cast<uint32_t*>(source_.pixels), source_.width, source_.height, source_.pitch};
}

DrawCalls::DrawCalls(SDL_Renderer* renderer)
    : renderer_(renderer), usable_(DrawsOwnPixels(renderer)) {
    // Any window event (exposed, resized, restored) may give the window a
    // new surface or ask for its pixels anew.
    if (usable_)
        SDL_AddEventWatch(&DrawCalls::OnEvent, this);
}

DrawCalls::~DrawCalls() {
    if (usable_)
        SDL_DelEventWatch(&DrawCalls::OnEvent, this);
}

int DrawCalls::OnEvent(void* self, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT)
        static_cast<DrawCalls*>(self)->windowEvent_ = true;
    return 1;
}

void DrawCalls::StartDrawnOver() {
    over_ = {};
    overKnown_ = own_;
}

void DrawCalls::DrawnOver(const raster::Rect& r) {
    if (!overKnown_ || target_.pixels != window_.pixels || r.w <= 0 || r.h <= 0)
        return;
    if (over_.w <= 0 || over_.h <= 0) {
        over_ = r;
        return;
    }
    const int x0 = std::min(over_.x, r.x), y0 = std::min(over_.y, r.y);
    const int x1 = std::max(over_.x + over_.w, r.x + r.w);
    const int y1 = std::max(over_.y + over_.h, r.y + r.h);
    over_ = {x0, y0, x1 - x0, y1 - y0};
}

bool DrawCalls::BeginFrame() {
    own_ = false;
    clipOn_ = false;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    // Whatever SDL drew since the last frame voids what we know of the
    // window's pixels; so does a frame SDL draws itself.
    if (window && SDL_GetWindowData(window, kDrawnThroughSdl)) {
        SDL_SetWindowData(window, kDrawnThroughSdl, nullptr);
        overKnown_ = false;
    }
    if (windowEvent_.exchange(false))
        overKnown_ = false;
    if (!usable_ || !wanted_ || SDL_GetRenderTarget(renderer_) != nullptr) {
        overKnown_ = false;
        return false;
    }
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (!s || !OwnFormat(s->format->format) || s->w != w || s->h != h || SDL_MUSTLOCK(s)) {
        overKnown_ = false;
        return false;
    }
    // What SDL holds queued is drawn first: it lies under this frame.
    SDL_RenderFlush(renderer_);
    if (s != surface_ || s->pixels != window_.pixels || s->w != window_.width ||
        s->h != window_.height || s->pitch != window_.pitch)
        overKnown_ = false;
    surface_ = s;
    window_ = {static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch};
    target_ = window_;
    own_ = true;
    SDL_RenderSetClipRect(renderer_, nullptr);
    return true;
}

void DrawCalls::Unreadable() {
    if (warned_)
        return;
    warned_ = true;
    base::log::Warning(
        "software drawing: a texture's pixels cannot be read ({}); make it with "
        "MakeTexture (streaming ARGB8888); such textures are left out",
        SDL_GetError());
}

void DrawCalls::SetClip(const SDL_Rect* r) {
    if (!own_) {
        SDL_RenderSetClipRect(renderer_, r);
        return;
    }
    clipOn_ = r != nullptr;
    if (r)
        clip_ = {r->x, r->y, r->w, r->h};
}

void DrawCalls::Clear() {
    if (!own_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        return;
    }
    // As SDL's clear: the whole target, whatever the clip.
    DrawnOver(raster::Whole(target_));
    raster::Fill(target_, raster::Whole(target_),
                 {0, 0, static_cast<float>(target_.width), static_cast<float>(target_.height)},
                 {0, 0, 0, 255}, false);
}

void DrawCalls::Fill(const SDL_FRect& r, const SDL_Color& c, bool blend) {
    if (!own_) {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        if (!blend)
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &r);
        if (!blend)
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    const raster::Rect clip = clipOn_ ? clip_ : raster::Whole(target_);
    DrawnOver(Reach(r.x, r.y, std::max(r.w, 1.0f), std::max(r.h, 1.0f), clip));
    raster::Fill(target_, clip, {r.x, r.y, r.w, r.h}, ToRgba(c), blend);
}

void DrawCalls::Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst,
                     const SDL_Color& mod, bool blend, int flip) {
    if (!own_) {
        SDL_SetTextureColorMod(tex, mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(tex, mod.a);
        SDL_SetTextureBlendMode(tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        if (flip == 0)
            SDL_RenderCopyF(renderer_, tex, src, &dst);
        else
            SDL_RenderCopyExF(renderer_, tex, src, &dst, 0.0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        // Geometry batches take the blend mode from the texture too.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        return;
    }
    const TexturePixels px(tex);
    const raster::Source& s = px.source();
    if (!s.pixels) {
        Unreadable();
        return;
    }
    raster::CopyDef def;
    def.src =
        src ? raster::Rect{src->x, src->y, src->w, src->h} : raster::Rect{0, 0, s.width, s.height};
    def.dst = {dst.x, dst.y, dst.w, dst.h};
    def.mod = ToRgba(mod);
    def.blend = blend;
    def.flipX = (flip & SDL_FLIP_HORIZONTAL) != 0;
    def.flipY = (flip & SDL_FLIP_VERTICAL) != 0;
    const raster::Rect clip = clipOn_ ? clip_ : raster::Whole(target_);
    DrawnOver(Reach(dst.x, dst.y, dst.w, dst.h, clip));
    raster::Copy(target_, clip, s, def);
}

void DrawCalls::Geometry(SDL_Texture* tex, const SDL_Vertex* v, int count) {
    if (!own_) {
        SDL_RenderGeometry(renderer_, tex, v, count, nullptr, 0);
        return;
    }
    const TexturePixels px(tex);
    const raster::Source* s = tex && px.source().pixels ? &px.source() : nullptr;
    if (tex && !s) {
        Unreadable();
        return;
    }
    const raster::Rect clip = clipOn_ ? clip_ : raster::Whole(target_);
    for (int i = 0; i + 3 <= count; i += 3) {
        raster::Vertex t[3];
        // Corners on whole pixels, as SDL's software renderer puts them.
        for (int k = 0; k < 3; ++k)
            t[k] = {std::trunc(v[i + k].position.x), std::trunc(v[i + k].position.y),
                    v[i + k].tex_coord.x, v[i + k].tex_coord.y};
        const float x0 = std::min({t[0].x, t[1].x, t[2].x}), y0 = std::min({t[0].y, t[1].y, t[2].y});
        const float x1 = std::max({t[0].x, t[1].x, t[2].x}), y1 = std::max({t[0].y, t[1].y, t[2].y});
        DrawnOver(Reach(x0, y0, x1 - x0, y1 - y0, clip));
        raster::Triangles(target_, clip, s, t, 3, ToRgba(v[i].color), true);
    }
}

}  // namespace frontend
