#pragma once
// The renderer's drawing calls (copies, fills, triangles, clear, clip), made
// through SDL or, where SDL's software renderer draws into the window's own
// surface (RGB888 or ARGB8888), by our own pixel loops (soft_raster.h)
// straight into that surface: SDL's generic blitters there cost several
// nanoseconds a pixel for blended, faded or scaled copies. Every other
// renderer (the browser's WebGL, an accelerated desktop one) keeps SDL.
// On the software renderer textures are made streaming (MakeTexture), so
// their pixels are read through SDL_LockTexture: the texture's own surface.
#include <atomic>

#include "frontend/soft_raster.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Vertex;
struct SDL_Color;
union SDL_Event;

namespace frontend {

// True where our loops can draw for `renderer` (see above).
bool DrawsOwnPixels(SDL_Renderer* renderer);

// Said by whatever draws into the window through SDL after our frame (the
// layout rectangles, the developer overlay): the next frame cannot trust
// what it left in the window's pixels. Kept on the SDL window, no state here.
void MarkDrawnThroughSdl(SDL_Window* window);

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
    ~DrawCalls();
    DrawCalls(const DrawCalls&) = delete;
    DrawCalls& operator=(const DrawCalls&) = delete;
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
    // What our loops drew into the window since StartDrawnOver, as one
    // rectangle (may be empty); null where that is not known: SDL drew
    // there meanwhile (MarkDrawnThroughSdl, a frame SDL drew, a window
    // event), the window's surface is another one, or it was never started.
    const raster::Rect* drawnOver() const { return overKnown_ ? &over_ : nullptr; }
    // From here on, what is drawn into the window is counted (own() only).
    void StartDrawnOver();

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
    void DrawnOver(const raster::Rect& r);
    static int OnEvent(void* self, SDL_Event* event);

    SDL_Renderer* renderer_;
    bool warned_ = false;
    bool usable_ = false;
    bool wanted_ = true;
    bool own_ = false;
    raster::Target window_, target_;
    raster::Rect clip_;
    bool clipOn_ = false;
    raster::Rect over_;
    bool overKnown_ = false;
    // Set by a window event, from whichever thread SDL reports it on.
    std::atomic<bool> windowEvent_{false};
    const void* surface_ = nullptr;  // the window surface counted in
};

}  // namespace frontend
