#pragma once
// The main camera (orthographic, world units, y up) and the two screen-space
// canvases, both with their origin at the screen centre:
// - the UI canvas fits the 720 x 1280 design into the window: its scale is
//   min(height / 1280, width / 720) pixels per unit, so it is at least 720
//   units wide and 1280 high (a narrow window gets a taller canvas, a wide
//   one a wider canvas) and nothing of the design is cut off;
// - the height canvas is 1280 units high at any shape (width aspect x 1280),
//   for content that scales with the window's height.
#include "engine/math.h"

namespace engine {

class Camera {
  public:
    static constexpr float kCanvasReferenceWidth = 720.0f;
    static constexpr float kCanvasReferenceHeight = 1280.0f;

    float orthographicSize = 5.0f;  // half the visible height, in world units
    Vec2 position;                  // world point at the screen centre

    void SetScreenSize(int widthPx, int heightPx);
    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    float Aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }

    Vec2 ScreenToWorld(Vec2 screenPx) const;
    Vec2 WorldToScreen(Vec2 world) const;
    float PixelsPerWorldUnit() const { return height_ / (2.0f * orthographicSize); }

    // The UI canvas: pixels per unit, min(height / 1280, width / 720), and its size in units.
    float CanvasScale() const;
    Vec2 CanvasSize() const;
    Vec2 ScreenToCanvas(Vec2 screenPx) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    // The height canvas: pixels per unit, height / 1280, and its size in units.
    float HeightCanvasScale() const { return height_ / kCanvasReferenceHeight; }
    Vec2 HeightCanvasSize() const { return {width_ / HeightCanvasScale(), kCanvasReferenceHeight}; }

  private:
    int width_ = 720;
    int height_ = 1280;
};

}  // namespace engine
