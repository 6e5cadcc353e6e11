#pragma once
// Copies of a few tens of bytes whose length is only known at run time:
// two overlapping fixed-size moves instead of a library call per copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace solver::detail {

inline void CopyBytes(void* to, const void* from, size_t n) {
    auto* d = static_cast<uint8_t*>(to);
    const auto* s = static_cast<const uint8_t*>(from);
    if (n >= 16 && n <= 32) {
        uint8_t a[16], b[16];
        std::memcpy(a, s, 16);
        std::memcpy(b, s + n - 16, 16);
        std::memcpy(d, a, 16);
        std::memcpy(d + n - 16, b, 16);
    } else if (n >= 8 && n < 16) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else {
        std::memcpy(d, s, n);
    }
}

}  // namespace solver::detail
