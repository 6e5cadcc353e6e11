#include "engine/camera.h"

#include <algorithm>

#include "base/log.h"

namespace engine {

void Camera::SetScreenSize(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        base::log::Error("Camera::SetScreenSize({}, {}): both sides must be > 0; kept {} x {}",
                         widthPx, heightPx, width_, height_);
        return;
    }
    width_ = widthPx;
    height_ = heightPx;
}

Vec2 Camera::ScreenToWorld(Vec2 p) const {
    float ppu = PixelsPerWorldUnit();
    return {(p.x - width_ * 0.5f) / ppu + position.x, (p.y - height_ * 0.5f) / ppu + position.y};
}

Vec2 Camera::WorldToScreen(Vec2 w) const {
    float ppu = PixelsPerWorldUnit();
    return {(w.x - position.x) * ppu + width_ * 0.5f, (w.y - position.y) * ppu + height_ * 0.5f};
}

float Camera::CanvasScale() const {
    return std::min(height_ / kCanvasReferenceHeight, width_ / kCanvasReferenceWidth);
}

Vec2 Camera::CanvasSize() const {
    const float s = CanvasScale();
    return {width_ / s, height_ / s};
}

Vec2 Camera::ScreenToCanvas(Vec2 p) const {
    float s = CanvasScale();
    return {(p.x - width_ * 0.5f) / s, (p.y - height_ * 0.5f) / s};
}

Vec2 Camera::CanvasToScreen(Vec2 c) const {
    float s = CanvasScale();
    return {c.x * s + width_ * 0.5f, c.y * s + height_ * 0.5f};
}

}  // namespace engine
