#pragma once
// Every vial content a search can meet, numbered in canonical vial order.
//
// A pour takes only (part of) the top run of a vial or adds layers of its
// top colour, so a vial always holds the bottom p layers of its start
// content with extra layers of the colour of layer p on top, or k layers of
// one colour, or nothing. Those few hundred contents are listed before the
// search and numbered by their packed value, so comparing numbers is
// comparing vials and sorting a position's numbers is sorting its vials.
// Tops, keys and the results of pours are then table lookups.
#include <cstdint>
#include <vector>

#include "solver/detail/packed_vials.h"

namespace solver::detail {

// Top of a numbered vial, unpacked so reading one costs no shifts.
struct VialTop {
    uint8_t empty;   // empty slots above the top layer
    uint8_t topvol;  // run length of the top colour
    uint16_t topcol;
};

struct VialEntry {
    VialTop top;
    uint32_t key;  // the vial's share of a position's hash
};

class VialDictionary {
  public:
    // `start`: the vials of the start position; `zob`: keys [slot][colour]
    // with `colours` + 1 colours per slot (0 = empty slot).
    void Build(const VialGeometry& geo, const std::vector<PackedVial>& start, int colours,
               const std::vector<uint32_t>& zob);

    uint32_t size() const { return static_cast<uint32_t>(contents_.size()); }
    int volume() const { return volume_; }
    PackedVial Content(uint32_t id) const { return contents_[id]; }
    // The number of a content; the content must be in the dictionary.
    uint32_t IdOf(PackedVial v) const;
    const std::vector<VialEntry>& entries() const { return entries_; }
    // [id * (volume + 1) + amount]: the vial after `amount` top layers left it.
    const std::vector<uint32_t>& drained() const { return drained_; }
    // [id * (volume + 1) + amount]: the vial after `amount` layers of its top
    // colour arrived; for the empty vial (id 0) see filledEmpty.
    const std::vector<uint32_t>& filled() const { return filled_; }
    // [colour * (volume + 1) + amount]: an empty vial after `amount` layers.
    const std::vector<uint32_t>& filledEmpty() const { return filledEmpty_; }

  private:
    int volume_ = 0;
    std::vector<PackedVial> contents_;  // ascending: id order is canonical order
    std::vector<VialEntry> entries_;
    std::vector<uint32_t> drained_;
    std::vector<uint32_t> filled_;
    std::vector<uint32_t> filledEmpty_;
};

// A vial's key: the XOR of its slots' keys, mixed so the sum of the keys
// of a position's vials is a good hash.
inline uint32_t MixKey(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace solver::detail
