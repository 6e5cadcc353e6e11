#pragma once
// The stored form of a position: its sorted vial numbers (see
// vial_dictionary.h), one byte each when there are at most 256 numbers,
// else as many bits each as the largest number needs, packed from the low
// bits of the first byte. Equal positions have equal bytes (unused bits are
// zero), so the state set compares stored forms directly.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace solver::detail {

class PositionCodec {
  public:
    PositionCodec() = default;
    PositionCodec(int vials, int bits) : vials_(vials), bits_(bits) {
        assert(bits >= 1 && bits <= 32 && "vial numbers need 1 to 32 bits");
        bytes_ = (static_cast<size_t>(vials) * bits + 7) / 8;
        mask_ = bits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << bits) - 1;
    }

    int bits() const { return bits_; }
    size_t bytes() const { return bytes_; }
    // Room an Encode target needs: whole 8-byte words.
    size_t paddedBytes() const { return (bytes_ + 7) / 8 * 8 + 8; }

    // `out` must hold paddedBytes().
    template <typename V>
    void Encode(const V* ids, uint8_t* out) const {
        if (bits_ == 8) {
            for (int i = 0; i < vials_; ++i)
                out[i] = static_cast<uint8_t>(ids[i]);
            return;
        }
        uint64_t word = 0;
        int used = 0;
        size_t at = 0;
        for (int i = 0; i < vials_; ++i) {
            const uint64_t v = ids[i];
            word |= v << used;
            used += bits_;
            if (used >= 64) {
                std::memcpy(out + at, &word, 8);
                at += 8;
                used -= 64;
                word = used > 0 ? v >> (bits_ - used) : 0;
            }
        }
        std::memcpy(out + at, &word, 8);
    }

    // `in` must be readable 8 bytes beyond bytes().
    template <typename V>
    void Decode(const uint8_t* in, V* ids) const {
        if (bits_ == 8) {
            for (int i = 0; i < vials_; ++i)
                ids[i] = in[i];
            return;
        }
        size_t bit = 0;
        for (int i = 0; i < vials_; ++i, bit += static_cast<size_t>(bits_)) {
            uint64_t w;
            std::memcpy(&w, in + bit / 8, 8);
            ids[i] = static_cast<V>((w >> (bit % 8)) & mask_);
        }
    }

  private:
    int vials_ = 0;
    int bits_ = 8;
    size_t bytes_ = 0;
    uint64_t mask_ = 0xFF;
};

}  // namespace solver::detail
