#pragma once
// A picture drawn and converted for upload, without a window: what the
// texture cache uploads, made on its worker thread (or on the main thread
// where there are no threads).
#include <cstdint>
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

// The nine-slice picture `name` (drawn at `scale` pixels a unit) composed at
// `width` x `height` pixels with corners of `cornerX` x `cornerY` pixels, its
// pieces copied as they are (alpha too) and tinted, by SDL's software
// renderer into memory: the same pixels a software window's render target
// gets, without switching the window's target (which runs the frame's queued
// drawing there and then). Only reads the book; any thread.
base::Result<PreparedPicture> ComposePicture(const PictureBook& book, const std::string& name,
                                             int width, int height, float scale, uint32_t tint,
                                             int cornerX, int cornerY);

}  // namespace frontend::detail
