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
        bytes_ = (vialBits_ + 7) / 8;
        slotMask_ = (uint64_t{1} << colourBits) - 1;
        vialMask_ = Low(vialBits_);
        lowMask_.resize(volume + 1);
        for (int k = 0; k <= volume; ++k)
            lowMask_[k] = Low(k * colourBits);
        ones_ = 0;
        for (int k = 0; k < volume; ++k)
            ones_ |= uint64_t{1} << (k * colourBits);
    }

    int volume() const { return volume_; }
    int colourBits() const { return bits_; }
    int bytes() const { return bytes_; }  // stored width of one vial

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
    std::vector<int32_t> Unpack(PackedVial v) const {
        std::vector<int32_t> c(volume_);
        for (int j = 0; j < volume_; ++j)
            c[j] = Colour(v, j);
        return c;
    }

    PackedTop Top(PackedVial v) const {
        if (v == 0)
            return {volume_, 0, 0};
        const int lead = std::countl_zero(v) - (64 - vialBits_);
        const int empty = lead / bits_;
        const int filled = volume_ - empty;
        const int topcol = static_cast<int>((v >> ((filled - 1) * bits_)) & slotMask_);
        const uint64_t rest = (v ^ (ones_ * static_cast<uint64_t>(topcol))) & lowMask_[filled];
        if (rest == 0)
            return {empty, topcol, filled};
        const int same = (std::countl_zero(rest) - (64 - filled * bits_)) / bits_;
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

    PackedVial Load(const uint8_t* p) const {
        uint64_t v = 0;
        std::memcpy(&v, p, static_cast<size_t>(bytes_));
        return v;
    }
    // Reads 8 bytes: the buffer must have 8 bytes of slack after the vial.
    PackedVial LoadFast(const uint8_t* p) const {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v & vialMask_;
    }
    void Store(uint8_t* p, PackedVial v) const { std::memcpy(p, &v, static_cast<size_t>(bytes_)); }

  private:
    static uint64_t Low(int bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

    int volume_ = 0;
    int bits_ = 1;
    int vialBits_ = 0;
    int bytes_ = 0;
    uint64_t slotMask_ = 1;
    uint64_t vialMask_ = 0;
    uint64_t ones_ = 0;
    std::vector<uint64_t> lowMask_;
};

}  // namespace solver::detail
