#include "solver/detail/state_set.h"

#include <bit>
#include <cassert>

namespace solver::detail {

void StateSet::Reset(const StateStore* store, size_t capacityPow2) {
    store_ = store;
    size_ = 0;
    slots_.clear();
    Rebuild(capacityPow2, 22);
}

void StateSet::Place(uint32_t hash, uint32_t id) {
    size_t i = hash >> shift_;
    while (slots_[i] != 0)
        i = (i + 1) & mask_;
    slots_[i] = (TagOf(hash) << idBits_) | (id + 1);
}

void StateSet::Rebuild(size_t capacity, int idBits) {
    assert(std::has_single_bit(capacity) && capacity >= 2 && "capacity must be a power of two");
    assert(idBits <= 31 && "record ids need at most 31 bits");
    const uint32_t oldMask = idMask_;
    std::vector<uint32_t> old;
    old.swap(slots_);
    idBits_ = idBits;
    idMask_ = (uint32_t{1} << idBits) - 1;
    tagMask_ = (uint32_t{1} << (32 - idBits)) - 1;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    shift_ = 32 - std::countr_zero(capacity);
    // The records carry their hashes, so entries are re-encoded from the store.
    for (uint32_t e : old) {
        if (e == 0)
            continue;
        const uint32_t id = (e & oldMask) - 1;
        Place(store_->Hash(id), id);
    }
}

void StateSet::Insert(size_t slot, uint32_t hash, uint32_t id) {
    if (id + 1 > idMask_) {
        int bits = idBits_;
        while (bits < 31 && id + 1 > ((uint32_t{1} << bits) - 1))
            ++bits;
        Rebuild(slots_.size(), bits);
        Place(hash, id);
    } else {
        slots_[slot] = (TagOf(hash) << idBits_) | (id + 1);
    }
    ++size_;
    if (size_ * 4 > slots_.size() * 3)
        Rebuild(slots_.size() * 2, idBits_);
}

}  // namespace solver::detail
