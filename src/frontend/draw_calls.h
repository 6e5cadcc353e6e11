#pragma once
// The renderer's drawing calls (copies, fills, triangles, clear, clip), made
// through SDL or, where SDL's software renderer draws into the window's own
// surface (RGB888 or ARGB8888), by our own pixel loops (soft_raster.h)
// straight into that surface: SDL's generic blitters there cost several
// nanoseconds a pixel for blended, faded or scaled copies. Every other
// renderer (the browser's WebGL, an accelerated desktop one) keeps SDL.
// On the software renderer textures are made streaming (MakeTexture), so
// their pixels are read through SDL_LockTexture: the texture's own surface.
#include "frontend/soft_raster.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Vertex;
struct SDL_Color;

namespace frontend {

// True where our loops can draw for `renderer` (see above).
bool DrawsOwnPixels(SDL_Renderer* renderer);

// An ARGB8888 texture of `w` x `h`, blended, streaming where our loops read
// it; filled from `pixels` (rows `pitch` bytes apart) when given.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, int w, int h, const void* pixels = nullptr,
                         int pitch = 0);

// A texture's pixels, read while it lives (locked from construction to end).
class TexturePixels {
  public:
    explicit TexturePixels(SDL_Texture* texture);
    ~TexturePixels();
    TexturePixels(const TexturePixels&) = delete;
    TexturePixels& operator=(const TexturePixels&) = delete;
    // Empty (no pixels) where the texture cannot be read.
    const raster::Source& source() const { return source_; }
    raster::Target target() const;

  private:
    SDL_Texture* texture_;
    raster::Source source_;
};

class DrawCalls {
  public:
    explicit DrawCalls(SDL_Renderer* renderer);
    // Our loops for the software renderer (on by default where they can);
    // off, SDL draws (comparisons in the tests).
    void SetOwnPixels(bool on) { wanted_ = on; }
    // Once a frame, before drawing: whether our loops draw it (SDL's queue
    // run first, so what it holds stays under this frame).
    bool BeginFrame();
    bool own() const { return own_; }
    // The window's pixels (own() only).
    const raster::Target& window() const { return window_; }
    // Where drawing goes: the window, or a picture of ours (own() only).
    void SetTarget(const raster::Target& t) { target_ = t; }

    void SetClip(const SDL_Rect* r);
    void Clear();
    // `blend` false: the colour replaces what is there.
    void Fill(const SDL_FRect& r, const SDL_Color& c, bool blend);
    // `flip`: SDL_RendererFlip bits.
    void Copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, const SDL_Color& mod,
              bool blend, int flip = 0);
    void Geometry(SDL_Texture* tex, const SDL_Vertex* v, int count);

  private:
    void Unreadable();

    SDL_Renderer* renderer_;
    bool warned_ = false;
    bool usable_ = false;
    bool wanted_ = true;
    bool own_ = false;
    raster::Target window_, target_;
    raster::Rect clip_;
    bool clipOn_ = false;
};

}  // namespace frontend
