#include "frontend/bitmap.h"

#include <algorithm>
#include <cmath>

namespace frontend {
namespace {
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

void Bitmap::Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    pixels[static_cast<size_t>(y) * width + x] =
        static_cast<uint32_t>(Byte(c.r)) | static_cast<uint32_t>(Byte(c.g)) << 8 |
        static_cast<uint32_t>(Byte(c.b)) << 16 | static_cast<uint32_t>(Byte(c.a)) << 24;
}

Rgba Bitmap::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0, 0, 0};
    uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return {(p & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, ((p >> 16) & 0xFF) / 255.0f,
            ((p >> 24) & 0xFF) / 255.0f};
}

void Bitmap::Blend(int x, int y, Rgba c, float cover) {
    float sa = std::clamp(c.a * cover, 0.0f, 1.0f);
    if (sa <= 0.0f)
        return;
    Rgba d = Get(x, y);
    float oa = sa + d.a * (1.0f - sa);
    if (oa <= 0.0f)
        return;
    Rgba o{(c.r * sa + d.r * d.a * (1 - sa)) / oa, (c.g * sa + d.g * d.a * (1 - sa)) / oa,
           (c.b * sa + d.b * d.a * (1 - sa)) / oa, oa};
    Set(x, y, o);
}

}  // namespace frontend
