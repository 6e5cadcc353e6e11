#pragma once
// A vial packed into one integer: slot 0 (the top) in the highest bits, so
// comparing two packed vials as integers is the canonical vial order, and an
// empty vial is 0. The geometry (bits per slot, masks) is per level.
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace solver::detail {

using PackedVial = uint64_t;

struct PackedTop {
    int empty;   // empty slots above the top layer
    int topcol;  // top colour, 0 when empty
    int topvol;  // run length of the top colour
};

class VialGeometry {
  public:
    VialGeometry() = default;
    VialGeometry(int volume, int colourBits) : volume_(volume), bits_(colourBits) {
        vialBits_ = volume * colourBits;
        slotMask_ = (uint64_t{1} << colourBits) - 1;
        lowMask_.resize(volume + 1);
        for (int k = 0; k <= volume; ++k)
            lowMask_[k] = Low(k * colourBits);
        for (int b = 0; b <= 64; ++b)
            slotsIn_[b] = static_cast<uint8_t>(b / colourBits);
        ones_ = 0;
        for (int k = 0; k < volume; ++k)
            ones_ |= uint64_t{1} << (k * colourBits);
    }

    int volume() const { return volume_; }
    int colourBits() const { return bits_; }

    int Shift(int slot) const { return (volume_ - 1 - slot) * bits_; }
    int Colour(PackedVial v, int slot) const {
        return static_cast<int>((v >> Shift(slot)) & slotMask_);
    }

    PackedVial Pack(const std::vector<int32_t>& topFirst) const {
        PackedVial v = 0;
        for (int j = 0; j < volume_; ++j)
            v |= static_cast<uint64_t>(topFirst[j]) << Shift(j);
        return v;
    }

    PackedTop Top(PackedVial v) const {
        if (v == 0)
            return {volume_, 0, 0};
        const int lead = std::countl_zero(v) - (64 - vialBits_);
        const int empty = slotsIn_[lead];
        const int filled = volume_ - empty;
        const int topcol = static_cast<int>((v >> ((filled - 1) * bits_)) & slotMask_);
        const uint64_t rest = (v ^ (ones_ * static_cast<uint64_t>(topcol))) & lowMask_[filled];
        if (rest == 0)
            return {empty, topcol, filled};
        const int same = slotsIn_[std::countl_zero(rest) - (64 - filled * bits_)];
        return {empty, topcol, same};
    }

    // Source after `amount` top layers left it.
    PackedVial Drained(PackedVial s, const PackedTop& st, int amount) const {
        return s & lowMask_[volume_ - st.empty - amount];
    }
    // Target after `amount` layers of `colour` arrived.
    PackedVial Filled(PackedVial d, const PackedTop& dt, int colour, int amount) const {
        const uint64_t band = lowMask_[volume_ - dt.empty + amount] & ~lowMask_[volume_ - dt.empty];
        return d | (ones_ * static_cast<uint64_t>(colour) & band);
    }

  private:
    static uint64_t Low(int bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

    int volume_ = 0;
    int bits_ = 1;
    int vialBits_ = 0;
    uint64_t slotMask_ = 1;
    uint64_t ones_ = 0;
    std::vector<uint64_t> lowMask_;
    uint8_t slotsIn_[65] = {};  // whole slots in a number of bits
};

}  // namespace solver::detail
