// The software renderer's pixel loops against a plain per-pixel reference:
// nearest sampling at pixel middles, SDL's modulation (truncated products)
// and BLEND rounded to the nearest value.
#include "frontend/soft_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using frontend::raster::CopyDef;
using frontend::raster::FRect;
using frontend::raster::Rect;
using frontend::raster::Rgba;
using frontend::raster::Rows;
using frontend::raster::Source;
using frontend::raster::Target;
using frontend::raster::Vertex;

// Owns its pixels, so `want = got` is a deep copy and both start a case equal. The views from
// target() and source() point into `px` and hold only while the Image lives and its vector is not
// resized. Their pitch is in bytes, hence w * 4.
struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Image(int width, int height, uint32_t fill) : w(width), h(height), px(width * height, fill) {}
    Target target() { return {px.data(), w, h, w * 4}; }
    Source source() const { return {px.data(), w, h, w * 4}; }
    uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

// Each argument must already lie in 0..255, since nothing is masked: a larger one would spill into
// the channel above. Argb(4, 1, 2, 3) gives 0x04010203.
uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// A source with every alpha from clear to solid and varied colours.
Image Pattern(int w, int h) {
    Image s(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            // The order of the tests matters: i = 15 divides by both 3 and 5 and comes out solid,
            // i = 5 is clear, and i = 7 gets 259 % 256 = 3. Blending thus meets both shortcuts and
            // the values between.
            const int a = i % 3 == 0 ? 255 : i % 5 == 0 ? 0 : (i * 37) % 256;
            s.at(x, y) = Argb(a, (i * 53) % 256, (i * 97) % 256, (i * 151) % 256);
        }
    return s;
}

// SDL's rounding: products truncated, by 256 in its fast blits (1:1 and
// unmodulated), else by 255.
uint32_t RefPut(uint32_t d, uint32_t s, Rgba m, bool blend, bool fast = false) {
    auto ch = [](uint32_t v, int sh) { return static_cast<int>((v >> sh) & 0xFF); };
    // Modulation comes first and truncates, so the blend below works with the modulated alpha: a
    // source alpha of 255 under m.a = 100 blends at 100.
    const int sa = ch(s, 24) * m.a / 255, sr = ch(s, 16) * m.r / 255, sg = ch(s, 8) * m.g / 255,
              sb = ch(s, 0) * m.b / 255;
    if (!blend)
        return Argb(sa, sr, sg, sb);
    // Clear and solid pixels skip the arithmetic because dividing by 256 would not be exact for
    // them: a clear pixel would turn a destination channel of 200 into 200 * 255 / 256 = 199.
    if (sa == 0 || sa == 255)
        return sa == 0 ? d : Argb(255, sr, sg, sb);
    const int k = fast ? 256 : 255;
    // Each product is truncated by itself before the sum. White over black at alpha 128 gives 255
    // * 128 / 255 = 128, but 127 with the fast divisor, so the two cannot stand in for each other.
    auto mix = [&](int sc, int dc) { return sc * sa / k + dc * (255 - sa) / k; };
    // In the fast form the source alpha is added whole and only the destination's share is
    // divided. Alpha 128 over a solid pixel gives 128 + 255 * 127 / 256 = 254, where the other
    // form gives 255.
    return Argb(fast ? sa + ch(d, 24) * (255 - sa) / 256 : mix(255, ch(d, 24)), mix(sr, ch(d, 16)),
                mix(sg, ch(d, 8)), mix(sb, ch(d, 0)));
}

// The reference copy: each destination pixel's middle mapped into the source.
void RefCopy(Image& dst, const Rect& clip, const Image& src, const CopyDef& def) {
    // Position and size are truncated separately: x = 2.7 with width 32.6 covers 32 columns from
    // 2, ending before 34, not before the truncated sum 35.
    const int dx = static_cast<int>(def.dst.x), dy = static_cast<int>(def.dst.y);
    const int dw = static_cast<int>(def.dst.w), dh = static_cast<int>(def.dst.h);
    for (int y = dy; y < dy + dh; ++y)
        for (int x = dx; x < dx + dw; ++x) {
            if (x < clip.x || y < clip.y || x >= clip.x + clip.w || y >= clip.y + clip.h || x < 0 ||
                y < 0 || x >= dst.w || y >= dst.h)
                continue;
            // The offset is taken from the unclipped rectangle, so clipping never shifts the
            // sampling. With 16 columns drawn over 32, offset 3 reads 3.5 * 16 / 32 = 1.75, column
            // 1. The last offset stays below src.w, and an empty destination never reaches the
            // division.
            int sx = static_cast<int>(std::floor((x - dx + 0.5) * def.src.w / dw));
            int sy = static_cast<int>(std::floor((y - dy + 0.5) * def.src.h / dh));
            // Mirrors within the chosen part of the source, not the whole image; def.src.x and
            // def.src.y are added afterwards.
            if (def.flipX)
                sx = def.src.w - 1 - sx;
            if (def.flipY)
                sy = def.src.h - 1 - sy;
            const uint32_t s = src.px[static_cast<size_t>(def.src.y + sy) * src.w + def.src.x + sx];
            // All these conditions must hold together for the 256 divisor; a flip at 1:1 with no
            // modulation still divides by 255.
            const bool fast = def.mod.r == 255 && def.mod.g == 255 && def.mod.b == 255 &&
                              def.mod.a == 255 && def.src.w == dw && def.src.h == dh &&
                              !def.flipX && !def.flipY;
            dst.at(x, y) = RefPut(dst.at(x, y), s, def.mod, def.blend, fast);
        }
}

// Channels that differ by more than `tol`.
int Differing(const Image& a, const Image& b, int tol = 1) {
    // Counts channels, not pixels, so one wrong pixel can add up to four. Both images must have
    // the same size, as the loop runs over the first one's pixels. The callers here pass a
    // tolerance of 0 and so ask for exact equality.
    int n = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int sh = 0; sh < 32; sh += 8)
            n += std::abs(static_cast<int>((a.px[i] >> sh) & 0xFF) -
                          static_cast<int>((b.px[i] >> sh) & 0xFF)) > tol;
    return n;
}

// Each path this processor runs (plain, SSE2, AVX2), the widest put back after.
std::vector<Rows> PathsHere() {
    std::vector<Rows> out;
    for (Rows r : {Rows::Plain, Rows::Sse2, Rows::Avx2})
        if (frontend::raster::RowsAvailable(r))
            out.push_back(r);
    return out;
}

const char* Name(Rows r) {
    return r == Rows::Plain ? "plain" : r == Rows::Sse2 ? "SSE2" : "AVX2";
}

// Remembers the row path in use and puts it back on leaving the scope, also when an ASSERT returns
// early. Construct it before the first UseRows, or it would remember the test's own choice.
// Copying is deleted so that the path is put back once.
class EachPath {
  public:
    EachPath() : before_(frontend::raster::RowsInUse()) {}
    ~EachPath() { frontend::raster::UseRows(before_); }
    EachPath(const EachPath&) = delete;
    EachPath& operator=(const EachPath&) = delete;

  private:
    Rows before_;
};

struct CopyCase {
    std::string name;
    CopyDef def;
    // The whole 64 x 48 target by default; it must match the image size used in the test below.
    Rect clip{0, 0, 64, 48};
};

TEST(SoftRaster, CopiesAsThePerPixelReference) {
    const Image src = Pattern(16, 12);
    const Rgba tint{200, 120, 40, 255}, faded{255, 255, 255, 100};
    const std::vector<CopyCase> cases = {
        {"1:1 blended", {{0, 0, 16, 12}, {5, 7, 16, 12}}},
        {"1:1 written as it is", {{0, 0, 16, 12}, {5, 7, 16, 12}, {}, false}},
        {"a part of the source", {{3, 2, 9, 7}, {1, 1, 9, 7}}},
        {"1:1 colour modulated", {{0, 0, 16, 12}, {5, 7, 16, 12}, tint}},
        {"1:1 alpha modulated", {{0, 0, 16, 12}, {5, 7, 16, 12}, faded}},
        {"scaled up twice", {{0, 0, 16, 12}, {2, 3, 32, 24}}},
        {"scaled down by half", {{0, 0, 16, 12}, {2, 3, 8, 6}}},
        {"scaled and modulated", {{0, 0, 16, 12}, {2, 3, 32, 24}, {90, 200, 255, 180}}},
        {"fractional rectangle truncated", {{0, 0, 16, 12}, {2.7f, 3.9f, 32.6f, 24.2f}}},
        {"flipped sideways", {{0, 0, 16, 12}, {4, 4, 16, 12}, {}, true, true, false}},
        {"flipped upside down, scaled", {{0, 0, 16, 12}, {4, 4, 32, 24}, {}, true, false, true}},
        {"cut by the clip", {{0, 0, 16, 12}, {2, 3, 32, 24}}, {10, 9, 13, 11}},
        {"partly off the target", {{0, 0, 16, 12}, {-7, 40, 32, 24}}},
        {"wholly off the target", {{0, 0, 16, 12}, {70, 3, 16, 12}}},
    };
    const EachPath restore;
    for (Rows path : PathsHere()) {
        ASSERT_TRUE(frontend::raster::UseRows(path));
        for (const CopyCase& c : cases) {
            // A fresh destination for each case, since blending depends on what is already there.
            // Its own varied alphas also exercise the destination's alpha channel.
            Image got = Pattern(64, 48), want = got;
            frontend::raster::Copy(got.target(), c.clip, src.source(), c.def);
            RefCopy(want, c.clip, src, c.def);
            EXPECT_EQ(Differing(got, want, 0), 0) << c.name << " (" << Name(path) << ")";
        }
    }
}

TEST(SoftRaster, EveryPathDrawsTheSamePixels) {
    // Rows of every length around the widths of four and eight at a time,
    // each kind of row, against the plain loops.
    const Image src = Pattern(53, 9);
    auto draw = [&](Rows path) {
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a lambda returning
        // an Image cannot do.
        EXPECT_TRUE(frontend::raster::UseRows(path));
        Image out = Pattern(80, 70);
        for (int w = 1; w <= 20; ++w) {
            const float y = static_cast<float>(w * 3);
            const float fw = static_cast<float>(w);
            // The source's start shifts with the width, so rows begin at differing columns. The
            // largest reach is 6 + 20 = 26 columns and 2 + 3 = 5 rows, inside the 53 x 9 source.
            const Rect part{w % 7, w % 3, w, 3};
            frontend::raster::Copy(out.target(), {0, 0, 80, 70}, src.source(), {part, {1, y, fw, 3}});
            frontend::raster::Copy(out.target(), {0, 0, 80, 70}, src.source(),
                                   {part, {22, y, fw, 3}, {200, 100, 50, 140}});
            // Stretched to one and a half times the width, truncated for odd w (15 gives 22), and
            // mirrored for even w.
            frontend::raster::Copy(out.target(), {0, 0, 80, 70}, src.source(),
                                   {part, {43, y, fw * 1.5f, 3}, {255, 255, 255, 90}, true, w % 2 == 0});
            frontend::raster::Copy(out.target(), {0, 0, 80, 70}, src.source(),
                                   {part, {43, y + 1, fw, 6}, {30, 255, 255, 255}, false});
            frontend::raster::Fill(out.target(), {0, 0, 80, 70}, {64, y, fw, 2}, {9, 80, 200, 77},
                                   true);
        }
        // Positions are in pixels, the last two values run from 0 to 1 across the source. The same
        // triangle is drawn textured, textured with modulation, and in a flat colour when the
        // source is null.
        const Vertex tri[3] = {{2, 5, 0, 0}, {77, 30, 1, 0.2f}, {20, 68, 0.3f, 1}};
        const Source s = src.source();
        frontend::raster::Triangles(out.target(), {0, 0, 80, 70}, &s, tri, 3, {}, true);
        frontend::raster::Triangles(out.target(), {0, 0, 80, 70}, &s, tri, 3, {255, 0, 90, 120},
                                    true);
        frontend::raster::Triangles(out.target(), {0, 0, 80, 70}, nullptr, tri, 3,
                                    {255, 0, 90, 120}, true);
        return out;
    };
    const EachPath restore;
    // Drawn first as the reference. The plain path is then drawn again in the loop, which also
    // shows that a repeated drawing gives the same pixels.
    const Image plain = draw(Rows::Plain);
    for (Rows path : PathsHere())
        EXPECT_EQ(Differing(draw(path), plain, 0), 0) << Name(path);
}

TEST(SoftRaster, BlendsWideRowsAsSinglePixels) {
    // The four-at-a-time path against the one-at-a-time path of the same row
    // (a row of 3 takes only the latter).
    const Image src = Pattern(61, 1);
    Image wide = Pattern(64, 4), narrow = wide;
    frontend::raster::Copy(wide.target(), {0, 0, 64, 4}, src.source(),
                           {{0, 0, 61, 1}, {1, 1, 61, 1}});
    // Steps of 3 across 61 pixels leave a single pixel at x = 60, hence the min. Each piece is
    // still 1:1 and unmodulated, so it uses the same rounding as the wide row.
    for (int x = 0; x < 61; x += 3)
        frontend::raster::Copy(
            narrow.target(), {0, 0, 64, 4}, src.source(),
            {{x, 0, std::min(3, 61 - x), 1},
             {static_cast<float>(1 + x), 1, static_cast<float>(std::min(3, 61 - x)), 1}});
    EXPECT_EQ(Differing(wide, narrow, 0), 0);
}

TEST(SoftRaster, FillsBlendedOrAsTheyAre) {
    Image got(8, 8, Argb(255, 10, 200, 30));
    frontend::raster::Fill(got.target(), {0, 0, 8, 8}, {1.6f, 2.2f, 3.9f, 2.5f}, {100, 50, 0, 128},
                           true);
    // Fill takes its colour as r, g, b, a while Argb takes alpha first. By the 255 divisor red is
    // 50 + 4 = 54, green 25 + 99 = 124 and blue 0 + 14 = 14, with alpha 255.
    const uint32_t blended = RefPut(Argb(255, 10, 200, 30), Argb(128, 100, 50, 0), {}, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 1 && x < 4 && y >= 2 && y < 4;  // (1, 2) 3 x 2 after truncation
            EXPECT_EQ(got.at(x, y), in ? blended : Argb(255, 10, 200, 30)) << x << "," << y;
        }
    // A wide row (four at a time) blends each pixel as one alone does.
    Image wide = Pattern(40, 3), want = wide;
    // 37 pixels leave one over after groups of four, so both the wide loop and its remainder run.
    // Comparing whole images also catches writes outside the row.
    frontend::raster::Fill(wide.target(), {0, 0, 40, 3}, {1, 1, 37, 1}, {200, 90, 17, 77}, true);
    for (int x = 1; x < 38; ++x)
        want.at(x, 1) = RefPut(want.at(x, 1), Argb(77, 200, 90, 17), {}, true);
    EXPECT_EQ(Differing(wide, want, 0), 0);
    frontend::raster::Fill(got.target(), {0, 0, 8, 2}, {0, 0, 8, 8}, {1, 2, 3, 4}, false);
    EXPECT_EQ(got.at(7, 1), Argb(4, 1, 2, 3));  // the clip's last row
    EXPECT_EQ(got.at(7, 2), Argb(255, 10, 200, 30));
}

TEST(SoftRaster, TrianglesCoverPixelMiddlesWithoutSeams) {
    // A right triangle: the pixels whose middle lies inside, its long edge left out.
    Image tri(10, 10, 0);
    // The long edge runs through the middles where x + y = 7. Pixel (3, 3) has its middle at a sum
    // of 7 and is drawn; (3, 4) lies at 8, on the edge, and is not.
    const Vertex t[3] = {{0, 0}, {8, 0}, {0, 8}};
    frontend::raster::Triangles(tri.target(), {0, 0, 10, 10}, nullptr, t, 3, {255, 0, 0, 255},
                                true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(tri.at(x, y) != 0, x + y + 1 < 8) << x << "," << y;

    // Two translucent triangles of a turned square: every pixel once, none twice.
    Image sq(20, 20, Argb(255, 0, 0, 0));
    // Right and left halves of a square standing on its corner around (10, 10), sharing the
    // diagonal x = 10.
    const Vertex q[6] = {{10, 1.3f}, {18.7f, 10}, {10, 18.7f}, {10, 1.3f}, {10, 18.7f}, {1.3f, 10}};
    frontend::raster::Triangles(sq.target(), {0, 0, 20, 20}, nullptr, q, 6, {255, 255, 255, 100},
                                true);
    // One layer turns black into channels of 100; a second would give 100 + 60 = 160, which
    // matches neither allowed value, so double coverage fails the check.
    const uint32_t once = RefPut(Argb(255, 0, 0, 0), Argb(100, 255, 255, 255), {}, true);
    int covered = 0;
    for (uint32_t p : sq.px) {
        EXPECT_TRUE(p == once || p == Argb(255, 0, 0, 0)) << std::hex << p;
        covered += p == once;
    }
    // The square's area is about 151, so 140 to 163 covered pixels pass. This catches a gap or a
    // missing half, which the colour check alone would accept.
    EXPECT_NEAR(covered, 2 * 8.7 * 8.7, 12);
}

TEST(SoftRaster, TexturedTrianglesSampleAsTheScaledCopy) {
    // Two triangles over a rectangle map the source as a scaled copy does,
    // also cut by the clip and modulated.
    const Image src = Pattern(8, 6);
    const Rect clip{3, 2, 20, 13};
    const Rgba mod{255, 180, 90, 200};
    Image tris = Pattern(32, 24), copy = tris;
    // The corners span 24 x 18 pixels for an 8 x 6 source, three pixels to each texel. Middles
    // fall at 1/6, 1/2 and 5/6 of a texel, never on a border, so small interpolation errors cannot
    // pick another texel and exact equality can be asked.
    const Vertex q[6] = {{2, 1, 0, 0}, {26, 1, 1, 0},  {26, 19, 1, 1},
                         {2, 1, 0, 0}, {26, 19, 1, 1}, {2, 19, 0, 1}};
    const Source s = src.source();
    frontend::raster::Triangles(tris.target(), clip, &s, q, 6, mod, true);
    frontend::raster::Copy(copy.target(), clip, src.source(), {{0, 0, 8, 6}, {2, 1, 24, 18}, mod});
    EXPECT_EQ(Differing(tris, copy, 0), 0);
}

}  // namespace
