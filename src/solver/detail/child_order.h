#pragma once
// A child's sorted vial numbers from its parent's, without branches: the
// drained vial moves towards the front, the filled one towards the back.
// Positions of up to kLanes vials are handled as whole vectors (plain
// compiler vectors, so any target builds it, the web build too); the
// data-dependent insertion loops this replaces mispredicted on nearly every
// child. On x86 (SSE2, every x86-64) compare results are read as byte masks
// (one instruction for 16 lanes); other targets sum 0/1 lanes by multiplies.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace solver::detail {

inline constexpr int kLanes = 32;

template <typename Vec, int... I>
constexpr Vec Iota(std::integer_sequence<int, I...>) {
    return Vec{static_cast<decltype(Vec{}[0])>(I)...};
}

#if defined(__SSE2__)
// The top bit of each of the 16 bytes of a compare result (x86's byte mask).
template <typename Vec>
inline uint32_t ByteMask(Vec lanes) {
    __m128i v;
    std::memcpy(&v, &lanes, 16);
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
}
#endif

// Lanes below a bound as whole-vector masks: entry kBelowBase + x - at has
// the lanes at + i < x set, for chunk offsets at and bounds x up to kLanes.
template <typename V>
struct BelowMasks {
    static constexpr int kPer = static_cast<int>(16 / sizeof(V));
    static constexpr int kBase = kLanes;  // x - at is at least -kLanes
    alignas(16) V lanes[2 * kLanes + kPer + 2][kPer];
    constexpr BelowMasks() : lanes{} {
        for (int e = 0; e < 2 * kLanes + kPer + 2; ++e) {
            for (int i = 0; i < kPer; ++i)
                lanes[e][i] = i < e - kBase ? static_cast<V>(~V{0}) : V{0};
        }
    }
};
template <typename V>
inline constexpr BelowMasks<V> kBelow{};

// For positions of one vector of bytes: entry [lo][hi] has the lanes
// lo <= k < hi set, one load for a range where two masks took two and a
// third instruction.
struct RangeMasks {
    static constexpr int kEnds = 18;  // bounds 0..17
    alignas(16) uint8_t lanes[kEnds][kEnds][16];
    constexpr RangeMasks() : lanes{} {
        for (int lo = 0; lo < kEnds; ++lo) {
            for (int hi = 0; hi < kEnds; ++hi) {
                for (int k = 0; k < 16; ++k)
                    lanes[lo][hi][k] = lo <= k && k < hi ? 0xFF : 0;
            }
        }
    }
};
inline constexpr RangeMasks kRange{};

// `p`: the parent's numbers, readable from p[-1] to p[kLanes], padded past
// the last vial with the largest value. Vial s becomes `ns` (smaller) and
// vial d becomes `nd` (larger); writes `chunks` blocks of 16 bytes to `out`
// (enough for the position). Every lane is computed alone, so the work
// goes in 16-byte vectors, which every x86-64 and wasm target has: lane
// masks come from a table, the moved lanes from loads of p one entry
// before and after, and the two new numbers are stored last, one by one.
template <typename V>
inline void PlaceChild(const V* p, int s, V ns, int d, V nd, V* out, int chunks) {
    constexpr int kPer = static_cast<int>(16 / sizeof(V));
    typedef V Vec __attribute__((vector_size(16)));
    const Vec vns = Vec{} + ns;
    const Vec vnd = Vec{} + nd;
    // Ranks: lanes below the value (the padding is the largest value, so
    // never counted).
    int r = 0;
    int below = 0;
#if defined(__SSE2__)
    // The lanes below a value are a prefix (p is sorted): the first lane
    // not below it, from one mask bit per byte.
    uint64_t lowNs = 0;
    uint64_t lowNd = 0;
    for (int h = 0; h < chunks; ++h) {
        Vec here;
        std::memcpy(&here, p + h * kPer, 16);
        lowNs |= static_cast<uint64_t>(ByteMask(here < vns)) << (16 * h);
        lowNd |= static_cast<uint64_t>(ByteMask(here < vnd)) << (16 * h);
    }
    r = std::countr_one(lowNs) / static_cast<int>(sizeof(V));
    below = std::countr_one(lowNd) / static_cast<int>(sizeof(V));
#else
    // Elsewhere (the web build) as 0/1 lanes summed by a multiply per 8-byte word.
    typedef uint64_t Words __attribute__((vector_size(16)));
    Words belowNs{}, belowNd{};
    for (int h = 0; h < chunks; ++h) {
        Vec here;
        std::memcpy(&here, p + h * kPer, 16);
        belowNs += reinterpret_cast<Words>(reinterpret_cast<Vec>(here < vns) & 1);
        belowNd += reinterpret_cast<Words>(reinterpret_cast<Vec>(here < vnd) & 1);
    }
    constexpr uint64_t kSum = sizeof(V) == 1   ? 0x0101010101010101u
                              : sizeof(V) == 2 ? 0x0001000100010001u
                                               : 0x0000000100000001u;
    constexpr int kTop = 64 - 8 * static_cast<int>(sizeof(V));
    r = static_cast<int>(((belowNs[0] * kSum) >> kTop) + ((belowNs[1] * kSum) >> kTop));
    below = static_cast<int>(((belowNd[0] * kSum) >> kTop) + ((belowNd[1] * kSum) >> kTop));
#endif
    // First the drained vial: it lands at r <= s, the vials r..s-1 move up.
    // Then the filled vial, then at d1: it lands at j >= d1, d1+1..j move
    // down (and the drained one with them when it lay among them).
    const int d1 = d + static_cast<int>(d >= r && d < s);
    const int j = below - static_cast<int>(p[s] < nd) + static_cast<int>(ns < nd) - 1;
    const auto below_ = [](int x, int at) {
        Vec m;
        std::memcpy(&m, kBelow<V>.lanes[BelowMasks<V>::kBase + x - at], 16);
        return m;
    };
    if (sizeof(V) == 1 && chunks == 1) {
        const auto range = [](int lo, int hi) {
            Vec m;
            std::memcpy(&m, kRange.lanes[lo][hi], 16);
            return m;
        };
        Vec before, here, after;
        std::memcpy(&before, p - 1, 16);
        std::memcpy(&here, p, 16);
        std::memcpy(&after, p + 1, 16);
        const Vec up = range(r + 1, s + 1);
        const Vec one = (up & before) | (~up & here);
        const Vec on = range(r, s);
        const Vec next = (on & here) | (~on & after);
        const Vec down = range(d1, j);
        const Vec two = (down & next) | (~down & one);
        std::memcpy(out, &two, 16);
        out[r - static_cast<int>(r > d1 && r <= j)] = ns;
        out[j] = nd;
        return;
    }
    for (int h = 0; h < chunks; ++h) {
        const int at = h * kPer;
        Vec before, here, after;
        std::memcpy(&before, p + at - 1, 16);
        std::memcpy(&here, p + at, 16);
        std::memcpy(&after, p + at + 1, 16);
        // r < k <= s: from one entry before; r <= k < s: the same array read
        // one entry further on; d1 <= k < j: from that one.
        const Vec up = below_(s + 1, at) & ~below_(r + 1, at);
        const Vec one = (up & before) | (~up & here);
        const Vec on = below_(s, at) & ~below_(r, at);
        const Vec next = (on & here) | (~on & after);
        const Vec down = below_(j, at) & ~below_(d1, at);
        const Vec two = (down & next) | (~down & one);
        std::memcpy(out + at, &two, 16);
    }
    out[r - static_cast<int>(r > d1 && r <= j)] = ns;
    out[j] = nd;
}

// One bit per lane of a 0/1 vector of 16 bytes: each 8-byte word gathered
// by one multiply (lane i's bit lands on a bit of its own, without carries).
template <typename V>
inline uint32_t BitsOf(const void* zeroOrOne) {
    uint64_t w[2];
    std::memcpy(w, zeroOrOne, 16);
    if constexpr (sizeof(V) == 1) {
        constexpr uint64_t kGather = 0x0102040810204080u;
        return static_cast<uint32_t>((w[0] * kGather) >> 56) |
               static_cast<uint32_t>((w[1] * kGather) >> 56) << 8;
    } else {
        static_assert(sizeof(V) == 2, "8- or 16-bit lanes");
        constexpr uint64_t kGather =
            (uint64_t{1} << 48) | (uint64_t{1} << 33) | (uint64_t{1} << 18) | (uint64_t{1} << 3);
        return static_cast<uint32_t>(((w[0] * kGather) >> 48) & 0xF) |
               static_cast<uint32_t>(((w[1] * kGather) >> 48) & 0xF) << 4;
    }
}

// One bit per lane of a compare result of 16 one-byte lanes.
template <typename Vec>
inline uint32_t ByteBits(Vec lanes) {
#if defined(__SSE2__)
    return ByteMask(lanes);
#else
    const Vec one = lanes & 1;
    return BitsOf<uint8_t>(&one);
#endif
}

// Bits of the first `vials` of p: those equal to the one before (never
// vial 0) and those not empty (number 0). p as for PlaceChild.
template <typename V>
inline void VialBits(const V* p, int vials, int chunks, uint32_t& repeats, uint32_t& filled) {
    constexpr int kPer = static_cast<int>(16 / sizeof(V));
    typedef V Vec __attribute__((vector_size(16)));
    repeats = 0;
    filled = 0;
    for (int h = 0; h < chunks; ++h) {
        const int at = h * kPer;
        Vec before, here;
        std::memcpy(&before, p + at - 1, 16);
        std::memcpy(&here, p + at, 16);
#if defined(__SSE2__)
        if constexpr (sizeof(V) == 1) {
            repeats |= ByteMask(here == before) << at;
            filled |= ByteMask(here != Vec{}) << at;
            continue;
        }
#endif
        const Vec same = reinterpret_cast<Vec>(here == before) & 1;
        const Vec used = reinterpret_cast<Vec>(here != Vec{}) & 1;
        repeats |= BitsOf<V>(&same) << at;
        filled |= BitsOf<V>(&used) << at;
    }
    const uint32_t mine = vials >= 32 ? ~uint32_t{0} : (uint32_t{1} << vials) - 1;
    repeats &= mine & ~uint32_t{1};
    filled &= mine;
}

// Bits of the first `vials` of p that equal a or b. p as for PlaceChild.
template <typename V>
inline uint32_t EqualBits(const V* p, int vials, int chunks, V a, V b) {
    constexpr int kPer = static_cast<int>(16 / sizeof(V));
    typedef V Vec __attribute__((vector_size(16)));
    const Vec va = Vec{} + a;
    const Vec vb = Vec{} + b;
    uint32_t bits = 0;
    for (int h = 0; h < chunks; ++h) {
        Vec here;
        std::memcpy(&here, p + h * kPer, 16);
#if defined(__SSE2__)
        if constexpr (sizeof(V) == 1) {
            bits |= ByteMask((here == va) | (here == vb)) << (h * kPer);
            continue;
        }
#endif
        const Vec hit = reinterpret_cast<Vec>((here == va) | (here == vb)) & 1;
        bits |= BitsOf<V>(&hit) << (h * kPer);
    }
    return bits & (vials >= 32 ? ~uint32_t{0} : (uint32_t{1} << vials) - 1);
}

}  // namespace solver::detail
