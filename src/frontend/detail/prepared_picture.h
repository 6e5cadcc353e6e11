#pragma once
// A picture drawn and converted for upload, without SDL: what the texture
// cache uploads, made on the main thread or on the worker drawing ahead.
#include <string>

#include "base/result.h"
#include "engine/math.h"
#include "frontend/bitmap.h"
#include "frontend/picture_book.h"

namespace frontend::detail {

struct PreparedPicture {
    Bitmap argb;  // pixels as ARGB8888 (the order SDL blends fastest onto RGB888)
    engine::Vec2 size;
    float slice = 0;
    float scale = 0;  // pixels per canvas unit drawn at (0: one resolution)
    bool opaque = false;
    bool opaqueMiddle = false;
};

// `name` drawn at `width` x `height` pixels (0: at `scale` pixels a unit),
// `tint` (0xRRGGBBAA) multiplied in. Only reads the book.
base::Result<PreparedPicture> PreparePicture(const PictureBook& book, const std::string& name,
                                             int width, int height, float scale, uint32_t tint);

}  // namespace frontend::detail
