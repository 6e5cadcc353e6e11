#pragma once
// The main camera (orthographic, world units, y up) and the screen-space UI
// canvas. The canvas keeps a 1280-unit-high reference (720 x 1280 layout) and
// scales with the screen height; its origin is the screen centre.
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

    // Pixels per canvas unit: screen height / 1280.
    float CanvasScale() const { return height_ / kCanvasReferenceHeight; }
    Vec2 CanvasSize() const { return {width_ / CanvasScale(), kCanvasReferenceHeight}; }
    Vec2 ScreenToCanvas(Vec2 screenPx) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

  private:
    int width_ = 720;
    int height_ = 1280;
};

}  // namespace engine
