#include "solver/detail/state_set.h"

#include <bit>
#include <cassert>

namespace solver::detail {

void StateSet::Reset(const StateStore* store, size_t capacityPow2) {
    store_ = store;
    size_ = 0;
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
    idBits_ = idBits;
    idMask_ = (uint32_t{1} << idBits) - 1;
    tagMask_ = (uint32_t{1} << (32 - idBits)) - 1;
    // One block, grown when too small and otherwise reused (cleared): the
    // slots are placed again from the store, so the old ones are not needed.
    const size_t bytes = capacity * sizeof(uint32_t);
    if (buffer_.size() < bytes) {
        buffer_ = BigBuffer();
        buffer_ = BigBuffer(bytes);  // zeroed
    } else {
        std::memset(buffer_.data(), 0, bytes);
    }
    slots_ = reinterpret_cast<uint32_t*>(buffer_.data());
    capacity_ = capacity;
    mask_ = capacity - 1;
    shift_ = 32 - std::countr_zero(capacity);
    if (size_ == 0)
        return;
    // Every stored record is in the set: re-place them from the store in
    // order, prefetching slots a few records ahead.
    constexpr size_t kAhead = 16;
    uint32_t ids[kAhead];
    uint32_t hashes[kAhead];
    size_t n = 0;
    store_->ForEachStored([&](uint32_t id) {
        const size_t k = n++ % kAhead;
        if (n > kAhead)
            Place(hashes[k], ids[k]);
        ids[k] = id;
        hashes[k] = store_->Hash(id);
        Prefetch(hashes[k]);
    });
    for (size_t i = n > kAhead ? n - kAhead : 0; i < n; ++i)
        Place(hashes[i % kAhead], ids[i % kAhead]);
}

void StateSet::Insert(size_t slot, uint32_t hash, uint32_t id) {
    if (id + 1 > idMask_) {
        int bits = idBits_;
        while (bits < 31 && id + 1 > ((uint32_t{1} << bits) - 1))
            ++bits;
        ++size_;
        Rebuild(capacity_, bits);  // places the new record too: it is stored already
        return;
    }
    slots_[slot] = (TagOf(hash) << idBits_) | (id + 1);
    ++size_;
    if (size_ * 5 > capacity_ * 4)
        Rebuild(capacity_ * 2, idBits_);
}

}  // namespace solver::detail
