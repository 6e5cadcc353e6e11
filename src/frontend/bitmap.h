#pragma once
// An RGBA picture in memory (straight alpha, rows top first), drawn by code.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace frontend {

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAABBGGRR: bytes R, G, B, A in memory order

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    void Set(int x, int y, Rgba c);
    Rgba Get(int x, int y) const;
    // Paints c over the pixel with coverage `cover` (0..1).
    void Blend(int x, int y, Rgba c, float cover);
};

}  // namespace frontend
