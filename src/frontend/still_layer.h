#pragma once
// The software renderer's copy of what stands still: the leading part of
// the draw list that engine::StillPrefix reports unchanged (everything under
// an open popup's panel while nothing there moves, a still board), drawn
// once into a window-sized render target and copied, without blending, at
// the start of each frame. Blending full-window layers (background, dimmer,
// panels) was nearly all of a popup's frame on the software renderer.
// Where our own pixel loops draw (draw_calls.h), the pictures are plain
// pixel buffers of ours in the window's layout, and the copy is a row copy.
#include <cstdint>
#include <vector>

#include "frontend/soft_raster.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace frontend {

class StillLayer {
  public:
    explicit StillLayer(SDL_Renderer* renderer);
    ~StillLayer();
    StillLayer(const StillLayer&) = delete;
    StillLayer& operator=(const StillLayer&) = delete;

    // The picture holds a window of this size drawn at this pixel scale;
    // another size or scale (a resize, pictures drawn anew) lets it go.
    void Fit(int width, int height, float pixelScale);
    // Draw items the picture holds (0: none).
    int items() const { return items_[0]; }
    // Only the first `still` items are as they were: the picture goes, and
    // the fullest of the ones it was before its latest and before its first
    // addition that holds no more comes back (a popup closing, a list
    // starting to move: what lies under them is not drawn anew).
    void Drop(int still);
    // Drawing goes into the picture (made on first use) until EndDrawing;
    // one that already holds items is kept first, for Drop. False, warned
    // once, where the renderer draws into no texture.
    bool BeginDrawing();
    // Back to the window; the picture now holds the first `items` items.
    void EndDrawing(int items);
    // The picture over the whole window, as it is (no blending): into
    // `window`'s pixels with our own pixels, else through SDL. `drawnOver`:
    // all that was drawn into the window since the last copy (null: not
    // known); where the picture and the window are as at that copy, only
    // that part is copied back, the rest of the window still shows it.
    void CopyToWindow(const raster::Target* window = nullptr,
                      const raster::Rect* drawnOver = nullptr);
    // Off: the whole picture is copied each frame (the comparisons in the tests).
    void SetPartialCopy(bool on) { partial_ = on; }
    // Pixels the last copy wrote (own pixels).
    long long copiedPixels() const { return copied_; }
    // Pictures as pixels of ours (drawn by our loops into pixels()) or as
    // SDL render targets; a change lets the pictures go.
    void SetOwnPixels(bool on);
    // The picture being drawn (own pixels, between BeginDrawing and EndDrawing).
    raster::Target pixels();
    // Off: every item is drawn each frame (the comparisons in the tests).
    void SetEnabled(bool on);
    bool enabled() const { return enabled_; }

  private:
    SDL_Texture* Make();
    void Release();

    SDL_Renderer* renderer_;
    // [0] the picture, [1] the one before its first addition, [2] the one
    // before its latest addition (when that was not the first)
    SDL_Texture* textures_[3] = {};
    std::vector<uint32_t> own_[3];  // the same three, as pixels of ours
    int items_[3] = {};
    int width_ = 0, height_ = 0;
    float scale_ = 0;
    bool enabled_ = true;
    bool ownPixels_ = false;
    bool failed_ = false;
    bool partial_ = true;
    // The window holds the picture as it is since the last copy (but for
    // what was drawn over it): nothing drawn into it, added, dropped or
    // refitted.
    bool intact_ = false;
    raster::Target copiedTo_;  // the window of the last copy
    long long copied_ = 0;
};

}  // namespace frontend
