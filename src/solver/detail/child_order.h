#pragma once
// A child's sorted vial numbers from its parent's, without branches: the
// drained vial moves towards the front, the filled one towards the back.
// Positions of up to kLanes vials are handled as whole vectors (plain
// compiler vectors, so any target builds it, the web build too); the
// data-dependent insertion loops this replaces mispredicted on nearly every
// child.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace solver::detail {

inline constexpr int kLanes = 32;

template <typename Vec, int... I>
constexpr Vec Iota(std::integer_sequence<int, I...>) {
    return Vec{static_cast<decltype(Vec{}[0])>(I)...};
}

// `p`: the parent's numbers, readable from p[-1] to p[kLanes], padded past
// the last vial with the largest value. Vial s becomes `ns` (smaller) and
// vial d becomes `nd` (larger); writes `chunks` blocks of 16 bytes to `out`
// (enough for the position). Every lane is computed alone, so the work
// goes in 16-byte vectors, which every x86-64 and wasm target has.
template <typename V>
inline void PlaceChild(const V* p, int s, V ns, int d, V nd, V* out, int chunks) {
    constexpr int kPer = static_cast<int>(16 / sizeof(V));
    typedef V Vec __attribute__((vector_size(16)));
    constexpr Vec kIota = Iota<Vec>(std::make_integer_sequence<int, kPer>{});
    // First the drained vial: it lands at r <= s, the vials r..s-1 move up.
    // Then the filled vial, then at d1: it lands at j >= d1, d1+1..j move down.
    // Ranks: lanes below the value, as 0/1 bytes summed by a multiply per
    // 8-byte word (the padding is the largest value, so never counted).
    const Vec vns = Vec{} + ns;
    const Vec vnd = Vec{} + nd;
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
    const int r = static_cast<int>(((belowNs[0] * kSum) >> kTop) + ((belowNs[1] * kSum) >> kTop));
    const int below =
        static_cast<int>(((belowNd[0] * kSum) >> kTop) + ((belowNd[1] * kSum) >> kTop));
    const int d1 = d + static_cast<int>(d >= r && d < s);
    const int j = below - static_cast<int>(p[s] < nd) + static_cast<int>(ns < nd) - 1;
    const Vec vr = Vec{} + static_cast<V>(r);
    const Vec vs = Vec{} + static_cast<V>(s);
    const Vec vd = Vec{} + static_cast<V>(d1);
    const Vec vj = Vec{} + static_cast<V>(j);
    for (int h = 0; h < chunks; ++h) {
        const int at = h * kPer;
        Vec before, here, after;
        std::memcpy(&before, p + at - 1, 16);
        std::memcpy(&here, p + at, 16);
        std::memcpy(&after, p + at + 1, 16);
        const Vec k = kIota + static_cast<V>(at);
        const auto pick = [](auto mask, Vec a, Vec b) {
            const Vec m = reinterpret_cast<Vec>(mask);
            return (m & a) | (~m & b);
        };
        Vec one = pick((k > vr) & (k <= vs), before, here);
        one = pick(k == vr, vns, one);
        // The same array read one entry further on.
        Vec next = pick((k >= vr) & (k < vs), here, after);
        next = pick(k + 1 == vr, vns, next);
        Vec two = pick((k >= vd) & (k < vj), next, one);
        two = pick(k == vj, vnd, two);
        std::memcpy(out + at, &two, 16);
    }
}

}  // namespace solver::detail
