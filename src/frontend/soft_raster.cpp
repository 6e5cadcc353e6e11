#include "frontend/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 rows are built for x86-64 with GCC or clang and used where the
// processor has them; the web build and other machines keep SSE2 or plain C.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define WS_RASTER_AVX2 1
#include <immintrin.h>
#else
#define WS_RASTER_AVX2 0
#endif

namespace frontend::raster {

namespace {

uint32_t* Row(const Target& t, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(t.pixels) +
                                       static_cast<std::ptrdiff_t>(y) * t.pitch);
}

const uint32_t* Row(const Source& s, int y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(s.pixels) +
                                             static_cast<std::ptrdiff_t>(y) * s.pitch);
}

// Blending rounds as SDL's own blitters do, so a picture looks as it did
// when SDL drew it (measured against SDL 2.26): its modulated or scaled
// copies, fills and triangles take s * a / 255 + d * (255 - a) / 255, its
// 1:1 copies and triangles of unmodulated pictures s * a / 256 + d * (255 -
// a) / 256, each product truncated; the alpha alike, as a + dstA * (255 - a).

// The fast blitters' way.
inline uint32_t OverFast(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t ia = 255 - a;
    auto ch = [&](int sh) {
        return ((((s >> sh) & 0xFFu) * a >> 8) + (((d >> sh) & 0xFFu) * ia >> 8)) << sh;
    };
    return ch(0) | ch(8) | ch(16) | (a + ((d >> 24) * ia >> 8)) << 24;
}

// The generic blitters' way.
inline uint32_t Over(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t ia = 255 - a;
    auto ch = [&](int sh) {
        return (((s >> sh) & 0xFFu) * a / 255 + ((d >> sh) & 0xFFu) * ia / 255) << sh;
    };
    return ch(0) | ch(8) | ch(16) | (a + (d >> 24) * ia / 255) << 24;
}

inline uint32_t Mul(uint32_t c, uint32_t m) {
    return c * m / 255;
}

// The source pixel times the modulation (SDL truncates these products).
inline uint32_t Modulate(uint32_t s, Rgba m) {
    const uint32_t a = Mul(s >> 24, m.a), r = Mul((s >> 16) & 0xFF, m.r),
                   g = Mul((s >> 8) & 0xFF, m.g), b = Mul(s & 0xFF, m.b);
    return a << 24 | r << 16 | g << 8 | b;
}

inline void Put(uint32_t& d, uint32_t s, bool blend, bool fast = false) {
    if (!blend) {
        d = s;
        return;
    }
    const uint32_t a = s >> 24;
    if (a == 255)
        d = s;
    else if (a != 0)
        d = fast ? OverFast(d, s, a) : Over(d, s, a);
}

bool Intersect(const Rect& a, const Rect& b, Rect& out) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// A row of 1:1 blended pixels, unmodulated: the common case (pictures drawn
// at their size on screen).
void BlendRowPlain(uint32_t* d, const uint32_t* s, int n) {
    for (int i = 0; i < n; ++i) {
        const uint32_t a = s[i] >> 24;
        if (a == 255)
            d[i] = s[i];
        else if (a != 0)
            d[i] = OverFast(d[i], s[i], a);
    }
}

// A row blended with one translucent colour `s` (the generic way): its share
// s * a / 255 is the same for every pixel.
void FillRowPlain(uint32_t* d, int n, uint32_t s) {
    const uint32_t a = s >> 24;
    for (int i = 0; i < n; ++i)
        d[i] = Over(d[i], s, a);
}

// A row of source pixels modulated by `m` (unless white) and blended (or
// written) the generic way.
void PutRowPlain(uint32_t* d, const uint32_t* s, int n, Rgba m, bool white, bool blend) {
    for (int i = 0; i < n; ++i)
        Put(d[i], white ? s[i] : Modulate(s[i], m), blend);
}

// The samples of a scaled row: source pixel cols[x] for each x (AVX2's
// gather instruction was slower here than this loop).
void GatherPlain(uint32_t* out, const uint32_t* p, const int* cols, int k) {
    for (int x = 0; x < k; ++x)
        out[x] = p[cols[x]];
}

#if defined(__SSE2__)
// The same rows four pixels at a time; what is left over, one at a time.
void BlendRowSse2(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i alpha = _mm_srli_epi32(sv, 24);
        // All clear: nothing to do; all solid: a plain store.
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
        if (clear == 0xFFFF)
            continue;
        const int solid = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
        if (solid == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // Per pixel (a, a, a, a) in 16-bit lanes; products stay below 65536.
        // The source's alpha lane is left out and a added after.
        __m128i a16 = _mm_packs_epi32(alpha, alpha);  // a0 a1 a2 a3 a0 a1 a2 a3
        a16 = _mm_unpacklo_epi16(a16, a16);           // a0 a0 a1 a1 a2 a2 a3 a3
        const __m128i aLo = _mm_unpacklo_epi32(a16, a16);
        const __m128i aHi = _mm_unpackhi_epi32(a16, a16);
        const __m128i s1 = _mm_and_si128(sv, _mm_set1_epi32(0x00FFFFFF));
        const __m128i n255 = _mm_set1_epi16(255);
        const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        auto half = [&](__m128i s8, __m128i d8, __m128i a) {
            const __m128i x =
                _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s8, a), 8),
                              _mm_srli_epi16(_mm_mullo_epi16(d8, _mm_sub_epi16(n255, a)), 8));
            return _mm_add_epi16(x, _mm_and_si128(alphaLane, a));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s1, zero), _mm_unpacklo_epi8(dv, zero), aLo);
        const __m128i hi = half(_mm_unpackhi_epi8(s1, zero), _mm_unpackhi_epi8(dv, zero), aHi);
        // Clear source pixels leave theirs as they are, solid ones replace
        // them (as one at a time).
        const __m128i keep = _mm_cmpeq_epi32(alpha, zero);
        const __m128i take = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
        const __m128i mixed = _mm_andnot_si128(_mm_or_si128(keep, take), _mm_packus_epi16(lo, hi));
        const __m128i out =
            _mm_or_si128(mixed, _mm_or_si128(_mm_and_si128(keep, dv), _mm_and_si128(take, sv)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    BlendRowPlain(d + i, s + i, n - i);
}

void FillRowSse2(uint32_t* d, int n, uint32_t s) {
    const uint32_t a = s >> 24;
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const auto share = [&](int sh) { return static_cast<short>(((s >> sh) & 0xFF) * a / 255); };
    const short sa = static_cast<short>(a);
    const __m128i add =
        _mm_set_epi16(sa, share(16), share(8), share(0), sa, share(16), share(8), share(0));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    auto div255 = [&](__m128i x) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo =
            _mm_add_epi16(add, div255(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), ia)));
        const __m128i hi =
            _mm_add_epi16(add, div255(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), ia)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    FillRowPlain(d + i, n - i, s);
}

void PutRowSse2(uint32_t* d, const uint32_t* s, int n, Rgba m, bool white, bool blend) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1), n255 = _mm_set1_epi16(255);
    // 16-bit lanes B G R A of two pixels
    const __m128i mod = _mm_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b);
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    // x / 255 truncated, exact for x up to 255 * 255.
    auto div255 = [&](__m128i x) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    auto half = [&](__m128i s16, __m128i d16) {
        if (!white)
            s16 = div255(_mm_mullo_epi16(s16, mod));
        if (!blend)
            return s16;
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        // The source's alpha lane as 255: the result's alpha is a + dstA * (1 - a).
        const __m128i s1 =
            _mm_or_si128(_mm_andnot_si128(alphaLane, s16), _mm_and_si128(alphaLane, n255));
        return _mm_add_epi16(div255(_mm_mullo_epi16(s1, a)),
                             div255(_mm_mullo_epi16(d16, _mm_sub_epi16(n255, a))));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (blend) {
            // All clear leaves the row as it is; all solid and unmodulated
            // is the source itself (the same as the arithmetic gives).
            const __m128i alpha = _mm_srli_epi32(sv, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
                continue;
            if (white &&
                _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
                continue;
            }
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    PutRowPlain(d + i, s + i, n - i, m, white, blend);
}
#endif

#if WS_RASTER_AVX2
// Eight pixels at a time: the SSE2 arithmetic in both 128-bit halves (the
// unpacks and packs work within each half, so pixels stay in place); the
// rest through the SSE2 rows. No lambdas here: GCC does not carry the
// target attribute into them.
#define WS_AVX2 __attribute__((target("avx2")))

// The wide registers' upper halves cleared before SSE code runs: GCC leaves
// them dirty when it turns the call to the SSE2 rows into a jump, and SSE
// code after that ran several times slower (measured: a blended fill 0.4 ->
// 1.6 ns a pixel).
WS_AVX2 inline void ZeroUpper() {
    _mm256_zeroupper();
}

WS_AVX2 inline __m256i Div255(__m256i x) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)),
                             8);
}

WS_AVX2 inline __m256i AlphaLane() {
    return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
}

WS_AVX2 inline __m256i BlendHalf(__m256i s8, __m256i d8, __m256i a) {
    const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    const __m256i x = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s8, a), 8),
                                       _mm256_srli_epi16(_mm256_mullo_epi16(d8, ia), 8));
    return _mm256_add_epi16(x, _mm256_and_si256(AlphaLane(), a));
}

WS_AVX2 void BlendRowAvx2(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i alpha = _mm256_srli_epi32(sv, 24);
        const __m256i keep = _mm256_cmpeq_epi32(alpha, zero);
        if (_mm256_movemask_epi8(keep) == -1)
            continue;
        const __m256i take = _mm256_cmpeq_epi32(alpha, full);
        if (_mm256_movemask_epi8(take) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i a16 = _mm256_packs_epi32(alpha, alpha);
        a16 = _mm256_unpacklo_epi16(a16, a16);
        const __m256i aLo = _mm256_unpacklo_epi32(a16, a16);
        const __m256i aHi = _mm256_unpackhi_epi32(a16, a16);
        const __m256i s1 = _mm256_and_si256(sv, _mm256_set1_epi32(0x00FFFFFF));
        const __m256i lo =
            BlendHalf(_mm256_unpacklo_epi8(s1, zero), _mm256_unpacklo_epi8(dv, zero), aLo);
        const __m256i hi =
            BlendHalf(_mm256_unpackhi_epi8(s1, zero), _mm256_unpackhi_epi8(dv, zero), aHi);
        const __m256i mixed =
            _mm256_andnot_si256(_mm256_or_si256(keep, take), _mm256_packus_epi16(lo, hi));
        const __m256i out = _mm256_or_si256(
            mixed, _mm256_or_si256(_mm256_and_si256(keep, dv), _mm256_and_si256(take, sv)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    ZeroUpper();
    BlendRowSse2(d + i, s + i, n - i);
}

WS_AVX2 void FillRowAvx2(uint32_t* d, int n, uint32_t s) {
    const uint32_t a = s >> 24;
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const short sa = static_cast<short>(a), sr = static_cast<short>(((s >> 16) & 0xFF) * a / 255),
                sg = static_cast<short>(((s >> 8) & 0xFF) * a / 255),
                sb = static_cast<short>((s & 0xFF) * a / 255);
    const __m256i add =
        _mm256_set_epi16(sa, sr, sg, sb, sa, sr, sg, sb, sa, sr, sg, sb, sa, sr, sg, sb);
    const __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - a));
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo =
            _mm256_add_epi16(add, Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), ia)));
        const __m256i hi =
            _mm256_add_epi16(add, Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), ia)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    ZeroUpper();
    FillRowSse2(d + i, n - i, s);
}

WS_AVX2 inline __m256i PutHalf(__m256i s16, __m256i d16, __m256i mod, bool white, bool blend) {
    if (!white)
        s16 = Div255(_mm256_mullo_epi16(s16, mod));
    if (!blend)
        return s16;
    const __m256i n255 = _mm256_set1_epi16(255);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m256i s1 = _mm256_or_si256(_mm256_andnot_si256(AlphaLane(), s16),
                                       _mm256_and_si256(AlphaLane(), n255));
    return _mm256_add_epi16(Div255(_mm256_mullo_epi16(s1, a)),
                            Div255(_mm256_mullo_epi16(d16, _mm256_sub_epi16(n255, a))));
}

WS_AVX2 void PutRowAvx2(uint32_t* d, const uint32_t* s, int n, Rgba m, bool white, bool blend) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod = _mm256_set_epi16(m.a, m.r, m.g, m.b, m.a, m.r, m.g, m.b, m.a, m.r, m.g,
                                         m.b, m.a, m.r, m.g, m.b);
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (blend) {
            const __m256i alpha = _mm256_srli_epi32(sv, 24);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1)
                continue;
            if (white &&
                _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255))) == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
                continue;
            }
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo = PutHalf(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero),
                                   mod, white, blend);
        const __m256i hi = PutHalf(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero),
                                   mod, white, blend);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    ZeroUpper();
    PutRowSse2(d + i, s + i, n - i, m, white, blend);
}
#endif

// The rows in use, chosen once (before main: no thread draws yet).
struct RowLoops {
    Rows rows;
    void (*blend)(uint32_t*, const uint32_t*, int);
    void (*fill)(uint32_t*, int, uint32_t);
    void (*put)(uint32_t*, const uint32_t*, int, Rgba, bool, bool);
};

RowLoops LoopsFor(Rows rows) {
#if WS_RASTER_AVX2
    if (rows == Rows::Avx2)
        return {rows, BlendRowAvx2, FillRowAvx2, PutRowAvx2};
#endif
#if defined(__SSE2__)
    if (rows == Rows::Sse2)
        return {rows, BlendRowSse2, FillRowSse2, PutRowSse2};
#endif
    return {Rows::Plain, BlendRowPlain, FillRowPlain, PutRowPlain};
}

bool Runs(Rows rows) {
    switch (rows) {
    case Rows::Plain:
        return true;
    case Rows::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case Rows::Avx2:
#if WS_RASTER_AVX2
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

RowLoops Widest() {
    for (Rows r : {Rows::Avx2, Rows::Sse2})
        if (Runs(r))
            return LoopsFor(r);
    return LoopsFor(Rows::Plain);
}

RowLoops gLoops = Widest();

inline void BlendRow(uint32_t* d, const uint32_t* s, int n) {
    gLoops.blend(d, s, n);
}

inline void FillRow(uint32_t* d, int n, uint32_t s) {
    gLoops.fill(d, n, s);
}

inline void PutRow(uint32_t* d, const uint32_t* s, int n, Rgba m, bool white, bool blend) {
    gLoops.put(d, s, n, m, white, blend);
}

// Rows of a scaled copy, pixels x0 .. x0 + k of each, from source columns `cols`.
void CopyScaledPiece(const Target& dst, const Source& src, const CopyDef& def, const Rect& s,
                     const Rect& area, int x0, int k, const int* cols, uint32_t* piece, bool white,
                     uint32_t posY, uint32_t incY) {
    // A row scaled up takes the same source row as the one above it: its
    // samples are gathered once.
    int last = -1;
    const uint32_t* lastD = nullptr;
    for (int y = 0; y < area.h; ++y, posY += incY) {
        int row = static_cast<int>(posY >> 16);
        row = std::min(row, s.h - 1);
        if (def.flipY)
            row = s.h - 1 - row;
        const uint32_t* p = Row(src, s.y + row) + s.x;
        uint32_t* d = Row(dst, area.y + y) + area.x + x0;
        const bool again = row == last;
        last = row;
        if (white && !def.blend) {
            if (again)
                std::memcpy(d, lastD, static_cast<size_t>(k) * 4);
            else
                GatherPlain(d, p, cols, k);
            lastD = d;
            continue;
        }
        if (!again)
            GatherPlain(piece, p, cols, k);
        PutRow(d, piece, k, def.mod, white, def.blend);
    }
}

}  // namespace

bool RowsAvailable(Rows rows) {
    return Runs(rows);
}

bool UseRows(Rows rows) {
    if (!Runs(rows))
        return false;
    gLoops = LoopsFor(rows);
    return true;
}

Rows RowsInUse() {
    return gLoops.rows;
}

Rect Whole(const Target& t) {
    return {0, 0, t.width, t.height};
}

void Fill(const Target& dst, const Rect& clip, const FRect& r, Rgba c, bool blend) {
    const Rect want{static_cast<int>(r.x), static_cast<int>(r.y),
                    std::max(static_cast<int>(r.w), 1), std::max(static_cast<int>(r.h), 1)};
    Rect area;
    if (!dst.pixels || !Intersect(want, clip, area) || !Intersect(area, Whole(dst), area))
        return;
    const uint32_t px = static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                        static_cast<uint32_t>(c.g) << 8 | c.b;
    if (blend && c.a == 0)
        return;
    const bool plain = !blend || c.a == 255;
    for (int y = area.y; y < area.y + area.h; ++y) {
        uint32_t* d = Row(dst, y) + area.x;
        if (plain)
            std::fill(d, d + area.w, px);
        else
            FillRow(d, area.w, px);
    }
}

void Copy(const Target& dst, const Rect& clip, const Source& src, const CopyDef& def) {
    if (!dst.pixels || !src.pixels)
        return;
    // The source rectangle within the source's pixels.
    Rect s;
    if (!Intersect(def.src, {0, 0, src.width, src.height}, s))
        return;
    const Rect want{static_cast<int>(def.dst.x), static_cast<int>(def.dst.y),
                    static_cast<int>(def.dst.w), static_cast<int>(def.dst.h)};
    if (want.w <= 0 || want.h <= 0)
        return;
    Rect area;
    if (!Intersect(want, clip, area) || !Intersect(area, Whole(dst), area))
        return;
    const bool white = def.mod.r == 255 && def.mod.g == 255 && def.mod.b == 255 && def.mod.a == 255;
    const bool oneToOne = s.w == want.w && s.h == want.h && !def.flipX && !def.flipY;
    if (oneToOne) {
        const int sx = s.x + (area.x - want.x), sy = s.y + (area.y - want.y);
        for (int y = 0; y < area.h; ++y) {
            uint32_t* d = Row(dst, area.y + y) + area.x;
            const uint32_t* p = Row(src, sy + y) + sx;
            if (white && !def.blend) {
                std::memcpy(d, p, static_cast<size_t>(area.w) * 4);
            } else if (white) {
                BlendRow(d, p, area.w);
            } else {
                PutRow(d, p, area.w, def.mod, false, def.blend);
            }
        }
        return;
    }
    // Nearest sampling as SDL's scaled blits: 16.16 steps from the middle of
    // the first step.
    const uint32_t incX = (static_cast<uint32_t>(s.w) << 16) / static_cast<uint32_t>(want.w);
    const uint32_t incY = (static_cast<uint32_t>(s.h) << 16) / static_cast<uint32_t>(want.h);
    const uint32_t startX = incX / 2 + incX * static_cast<uint32_t>(area.x - want.x);
    const uint32_t startY = incY / 2 + incY * static_cast<uint32_t>(area.y - want.y);
    // The samples of a row are gathered a piece at a time, then put as a
    // row; which source column each pixel takes is worked out once a piece.
    constexpr int kPiece = 256;
    uint32_t piece[kPiece];
    int cols[kPiece];
    for (int x0 = 0; x0 < area.w; x0 += kPiece) {
        const int k = std::min(kPiece, area.w - x0);
        uint32_t posX = startX + incX * static_cast<uint32_t>(x0);
        for (int x = 0; x < k; ++x, posX += incX) {
            const int col = std::min(static_cast<int>(posX >> 16), s.w - 1);
            cols[x] = def.flipX ? s.w - 1 - col : col;
        }
        CopyScaledPiece(dst, src, def, s, area, x0, k, cols, piece, white, startY, incY);
    }
}

void Triangles(const Target& dst, const Rect& clip, const Source* src, const Vertex* v, int count,
               Rgba mod, bool blend) {
    Rect bounds;
    if (!dst.pixels || !Intersect(clip, Whole(dst), bounds))
        return;
    const bool textured = src && src->pixels && src->width > 0 && src->height > 0;
    const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    const uint32_t fillPx = static_cast<uint32_t>(mod.a) << 24 |
                            static_cast<uint32_t>(mod.r) << 16 | static_cast<uint32_t>(mod.g) << 8 |
                            mod.b;
    constexpr int kPiece = 256;
    uint32_t piece[kPiece];
    for (int t = 0; t + 3 <= count; t += 3) {
        const Vertex* p = v + t;
        const float area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        if (!(std::fabs(area) > 1e-6f))
            continue;
        // The source's pixel coordinates as planes over the window:
        // u = u0 + dudx * (x - x0) + dudy * (y - y0).
        float dudx = 0, dudy = 0, dvdx = 0, dvdy = 0, u0 = 0, v0 = 0;
        if (textured) {
            const float tw = static_cast<float>(src->width), th = static_cast<float>(src->height);
            const float du1 = (p[1].u - p[0].u) * tw, du2 = (p[2].u - p[0].u) * tw;
            const float dv1 = (p[1].v - p[0].v) * th, dv2 = (p[2].v - p[0].v) * th;
            const float ex1 = p[1].x - p[0].x, ey1 = p[1].y - p[0].y;
            const float ex2 = p[2].x - p[0].x, ey2 = p[2].y - p[0].y;
            dudx = (du1 * ey2 - du2 * ey1) / area;
            dudy = (du2 * ex1 - du1 * ex2) / area;
            dvdx = (dv1 * ey2 - dv2 * ey1) / area;
            dvdy = (dv2 * ex1 - dv1 * ex2) / area;
            u0 = p[0].u * tw;
            v0 = p[0].v * th;
        }
        const float ymin = std::min({p[0].y, p[1].y, p[2].y});
        const float ymax = std::max({p[0].y, p[1].y, p[2].y});
        // Rows whose middle lies in [ymin, ymax).
        const int yb = std::max(bounds.y, static_cast<int>(std::ceil(ymin - 0.5f)));
        const int ye = std::min(bounds.y + bounds.h, static_cast<int>(std::ceil(ymax - 0.5f)));
        for (int y = yb; y < ye; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            float xs[2];
            int n = 0;
            for (int e = 0; e < 3 && n < 2; ++e) {
                // Each edge in one order whichever triangle it belongs to, so
                // two triangles sharing it meet at the same x: no seam, no
                // pixel drawn twice.
                Vertex a = p[e], b = p[(e + 1) % 3];
                if (b.y < a.y || (b.y == a.y && b.x < a.x))
                    std::swap(a, b);
                if (!(py >= a.y && py < b.y))
                    continue;
                xs[n++] = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
            }
            if (n < 2)
                continue;
            const float xl = std::min(xs[0], xs[1]), xr = std::max(xs[0], xs[1]);
            const int xb = std::max(bounds.x, static_cast<int>(std::ceil(xl - 0.5f)));
            const int xe = std::min(bounds.x + bounds.w, static_cast<int>(std::ceil(xr - 0.5f)));
            if (xe <= xb)
                continue;
            uint32_t* d = Row(dst, y);
            if (!textured) {
                if (!blend || mod.a == 255)
                    std::fill(d + xb, d + xe, fillPx);
                else if (mod.a != 0)
                    FillRow(d + xb, xe - xb, fillPx);
                continue;
            }
            const float fx = static_cast<float>(xb) + 0.5f - p[0].x, fy = py - p[0].y;
            float u = u0 + dudx * fx + dudy * fy, vv = v0 + dvdx * fx + dvdy * fy;
            // Gathered a piece at a time (truncation is the floor here: below
            // 0 is the first pixel anyway), then put as a row.
            for (int x0 = xb; x0 < xe; x0 += kPiece) {
                const int k = std::min(kPiece, xe - x0);
                for (int i = 0; i < k; ++i, u += dudx, vv += dvdx) {
                    const int sx = u > 0 ? std::min(static_cast<int>(u), src->width - 1) : 0;
                    const int sy = vv > 0 ? std::min(static_cast<int>(vv), src->height - 1) : 0;
                    piece[i] = Row(*src, sy)[sx];
                }
                if (white && blend)
                    BlendRow(d + x0, piece, k);  // SDL's unmodulated triangles round so
                else
                    PutRow(d + x0, piece, k, mod, white, blend);
            }
        }
    }
}

void CopyAll(const Target& dst, const Source& src) {
    if (!dst.pixels || !src.pixels)
        return;
    const int w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(Row(dst, y), Row(src, y), static_cast<size_t>(std::max(w, 0)) * 4);
}

void CopyRect(const Target& dst, const Source& src, const Rect& r) {
    Rect area;
    if (!dst.pixels || !src.pixels || !Intersect(r, Whole(dst), area) ||
        !Intersect(area, {0, 0, src.width, src.height}, area))
        return;
    for (int y = area.y; y < area.y + area.h; ++y)
        std::memcpy(Row(dst, y) + area.x, Row(src, y) + area.x, static_cast<size_t>(area.w) * 4);
}

void ComposeNine(const Target& dst, const Source& src, Rgba mod, const int srcX[4],
                 const int srcY[4], const int dstX[4], const int dstY[4]) {
    Fill(dst, Whole(dst),
         {0, 0, static_cast<float>(dst.width), static_cast<float>(dst.height)}, {0, 0, 0, 0},
         false);
    CopyDef def;
    def.mod = mod;
    def.blend = false;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            def.src = {srcX[c], srcY[r], srcX[c + 1] - srcX[c], srcY[r + 1] - srcY[r]};
            def.dst = {static_cast<float>(dstX[c]), static_cast<float>(dstY[r]),
                       static_cast<float>(dstX[c + 1] - dstX[c]),
                       static_cast<float>(dstY[r + 1] - dstY[r])};
            if (def.src.w > 0 && def.src.h > 0 && def.dst.w > 0 && def.dst.h > 0)
                Copy(dst, Whole(dst), src, def);
        }
    }
}

}  // namespace frontend::raster
