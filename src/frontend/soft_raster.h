#pragma once
// Our own pixel loops for SDL's software renderer: rectangle fills, copies of
// a source rectangle (scaled by nearest sampling, flipped, modulated,
// blended) and textured triangles, onto 32-bit pixels in memory. SDL's own
// generic blitters take 2 to 7 ns a pixel for blended, faded or scaled
// copies, most of a popup's frame; these a third to a quarter of that
// (bench_frontend_raster), with the same picture: SDL's sampling and SDL's
// rounding, pixel for pixel.
// Pixels are 0xAARRGGBB words (ARGB8888; an RGB888 destination is the same
// layout with its top byte unused). Alpha is straight, not premultiplied, and
// blending is SDL's BLEND: dst = src*a + dst*(1-a), dstA = a + dstA*(1-a).
#include <cstdint>

namespace frontend::raster {

// Pixels to draw into; rows `pitch` bytes apart.
struct Target {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
};

// Pixels to read from.
struct Source {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct FRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Rgba {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A copy of `src` (source pixels) onto `dst` (window pixels, cut to whole
// pixels as SDL does: the corner and size truncated), sampled at the middle
// of each destination pixel.
struct CopyDef {
    Rect src;
    FRect dst;
    Rgba mod;           // multiplied into the source's colour and alpha
    bool blend = true;  // false: the modulated source replaces what is there
    bool flipX = false, flipY = false;
};

// The row loops: plain C, SSE2 four pixels at a time, AVX2 eight. The
// widest the processor runs is chosen once; all give the same pixels.
enum class Rows { Plain, Sse2, Avx2 };
// Whether `rows` can run on this processor (and was built in).
bool RowsAvailable(Rows rows);
// Tests and benches compare the paths: false (and nothing changed) where
// `rows` cannot run here. Not while another thread draws.
bool UseRows(Rows rows);
Rows RowsInUse();

// A triangle corner: window position, and where it lies in the source (0..1).
struct Vertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
};

// The whole target as a clip rectangle.
Rect Whole(const Target& t);

// Fills `r` (truncated to whole pixels, at least one wide and high, as SDL
// does) with `c`: blended, or written as it is.
void Fill(const Target& dst, const Rect& clip, const FRect& r, Rgba c, bool blend);

void Copy(const Target& dst, const Rect& clip, const Source& src, const CopyDef& def);

// Triangles of `count` / 3 vertices each, the source mapped affinely and
// sampled at the nearest pixel, times `mod`; no source: filled in `mod`.
// Pixels whose middle lies inside are drawn (left and top edges included).
void Triangles(const Target& dst, const Rect& clip, const Source* src, const Vertex* v, int count,
               Rgba mod, bool blend);

// `src` (of the same size) onto `dst` as it is, row by row.
void CopyAll(const Target& dst, const Source& src);

// The part `r` of `src` onto the same place of `dst` (both of one size), as
// it is.
void CopyRect(const Target& dst, const Source& src, const Rect& r);

// A nine-slice picture composed: `dst` cleared to transparent, then the nine
// pieces of `src` between the cuts `srcX`/`srcY` copied as they are (alpha
// too, times `mod`) between the cuts `dstX`/`dstY`: corners unscaled.
void ComposeNine(const Target& dst, const Source& src, Rgba mod, const int srcX[4],
                 const int srcY[4], const int dstX[4], const int dstY[4]);

}  // namespace frontend::raster
