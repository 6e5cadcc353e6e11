#pragma once
// The stored form of a position: its sorted vial numbers (see
// vial_dictionary.h), one byte each when there are at most 256 numbers.
// With up to 512 numbers and 32 vials: the low bytes, then one bit per vial
// for bit 8 (a plane of high bits, quick to build). Otherwise as many bits
// each as the largest number needs, packed from the low bits of the first
// byte. Equal positions have equal bytes (unused bits are zero), so the
// state set compares stored forms directly.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "solver/detail/copy_bytes.h"

namespace solver::detail {

class PositionCodec {
  public:
    PositionCodec() = default;
    PositionCodec(int vials, int bits) : vials_(vials), bits_(bits) {
        assert(bits >= 1 && bits <= 32 && "vial numbers need 1 to 32 bits");
        bytes_ = (static_cast<size_t>(vials) * bits + 7) / 8;
        mask_ = bits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << bits) - 1;
        plane_ = bits == 9 && vials <= kPlaneVials;
        if (plane_) {
            bytes_ = static_cast<size_t>(vials) + (static_cast<size_t>(vials) + 7) / 8;
            planeMask_ = vials >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << vials) - 1;
        }
    }

    static constexpr int kPlaneVials = 32;

    int bits() const { return bits_; }
    size_t bytes() const { return bytes_; }
    // Room an Encode target needs: whole 8-byte words.
    size_t paddedBytes() const { return (bytes_ + 7) / 8 * 8 + 8 + (plane_ ? kPlaneVials : 0); }

    // `out` must hold paddedBytes(); `ids` must be readable for 32 entries
    // when the high bits form a plane.
    template <typename V>
    void Encode(const V* ids, uint8_t* out) const {
        if constexpr (sizeof(V) != 2) {
            assert(!plane_ && "a plane holds bit 8 of 16-bit numbers");
        } else if (plane_) {
            EncodePlane(ids, out);
            return;
        }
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

    // Entry i alone; `in` as for Decode.
    template <typename V>
    V DecodeOne(const uint8_t* in, int i) const {
        if (bits_ == 8)
            return in[i];
        if (plane_) {
            uint32_t high;
            std::memcpy(&high, in + vials_, 4);
            return static_cast<V>(in[i] | (((high >> i) & 1) << 8));
        }
        const size_t bit = static_cast<size_t>(i) * static_cast<size_t>(bits_);
        uint64_t w;
        std::memcpy(&w, in + bit / 8, 8);
        return static_cast<V>((w >> (bit % 8)) & mask_);
    }

    // `in` must be readable 8 bytes beyond bytes().
    template <typename V>
    void Decode(const uint8_t* in, V* ids) const {
        if (bits_ == 8) {
            if constexpr (sizeof(V) == 1) {
                CopyBytes(ids, in, static_cast<size_t>(vials_));
            } else {
                for (int i = 0; i < vials_; ++i)
                    ids[i] = in[i];
            }
            return;
        }
        if (plane_) {
            uint32_t high;
            std::memcpy(&high, in + vials_, 4);
            for (int i = 0; i < vials_; ++i)
                ids[i] = static_cast<V>(in[i] | (((high >> i) & 1) << 8));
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
    void EncodePlane(const uint16_t* ids, uint8_t* out) const {
        // Fixed length, so the compiler makes vector code of it.
        for (int i = 0; i < kPlaneVials; ++i)
            out[i] = static_cast<uint8_t>(ids[i]);
        // Bit 8 of four numbers per 8-byte word, gathered by one
        // multiply: lane i's bit lands on bit 48 + i, no carries.
        constexpr uint64_t kGather =
            (uint64_t{1} << 48) | (uint64_t{1} << 33) | (uint64_t{1} << 18) | (uint64_t{1} << 3);
        uint32_t high = 0;
        for (int w = 0; w < kPlaneVials / 4; ++w) {
            uint64_t word;
            std::memcpy(&word, ids + 4 * w, 8);
            const uint64_t bits = (word >> 8) & 0x0001000100010001u;
            high |= static_cast<uint32_t>(((bits * kGather) >> 48) & 0xF) << (4 * w);
        }
        high &= planeMask_;
        std::memcpy(out + vials_, &high, 4);
    }

    int vials_ = 0;
    int bits_ = 8;
    size_t bytes_ = 0;
    uint64_t mask_ = 0xFF;
    bool plane_ = false;
    uint32_t planeMask_ = 0;
};

}  // namespace solver::detail
