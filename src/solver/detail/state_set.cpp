#include "solver/detail/state_set.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace solver::detail {

void StateSet::Reset(const StateStore* store, uint64_t most, size_t capacityPow2, bool hugePages) {
    store_ = store;
    hugePages_ = hugePages;
    // Grown at 80 % load: the largest table the search can need.
    reserve_ = std::bit_ceil(static_cast<size_t>(most) * 5 / 4 + 2) * sizeof(uint32_t);
    size_ = 0;
    cleared_ = clearEnd_ = 0;
    Rebuild(capacityPow2, 22);
}

void StateSet::ResetDeferred(const StateStore* store, uint64_t most, size_t capacityPow2,
                             bool hugePages) {
    store_ = store;
    hugePages_ = hugePages;
    reserve_ = std::bit_ceil(static_cast<size_t>(most) * 5 / 4 + 2) * sizeof(uint32_t);
    size_ = 0;
    Rebuild(capacityPow2, 22, false);
    cleared_ = 0;
    clearEnd_ = capacity_ * sizeof(uint32_t);
}

StateSet::Cleared StateSet::ClearSome(size_t freshBytes, size_t residentBytes) {
    Cleared done;
    if (cleared_ < clearEnd_ && cleared_ < touched_) {
        const size_t end = std::min({cleared_ + residentBytes, touched_, clearEnd_});
        std::memset(buffer_.data() + cleared_, 0, end - cleared_);
        done.resident = end - cleared_;
        cleared_ = end;
    } else if (cleared_ < clearEnd_) {
        const size_t end = std::min(cleared_ + freshBytes, clearEnd_);
        std::memset(buffer_.data() + cleared_, 0, end - cleared_);
        done.fresh = end - cleared_;
        cleared_ = end;
        touched_ = std::max(touched_, end);
    }
    return done;
}

void StateSet::Place(uint32_t hash, uint32_t id) {
    size_t i = hash >> shift_;
    while (slots_[i] != 0)
        i = (i + 1) & mask_;
    slots_[i] = (TagOf(hash) << idBits_) | (id + 1);
}

void StateSet::Rebuild(size_t capacity, int idBits, bool clear) {
    assert(std::has_single_bit(capacity) && capacity >= 2 && "capacity must be a power of two");
    assert(idBits <= 31 && "record ids need at most 31 bits");
    idBits_ = idBits;
    idMask_ = (uint32_t{1} << idBits) - 1;
    tagMask_ = (uint32_t{1} << (32 - idBits)) - 1;
    // One block of address space for the largest table, reused by every
    // table of this and later searches: the slots are placed again from the
    // store, so only the part written before needs clearing; pages never
    // written are zero already and stay unbacked until used.
    const size_t bytes = capacity * sizeof(uint32_t);
    if (buffer_.size() < bytes) {
        buffer_ = BigBuffer();
        buffer_ = BigBuffer(std::max(bytes, reserve_), /*reserveOnly=*/true, hugePages_);
        touched_ = 0;
    }
    if (clear) {
        std::memset(buffer_.data(), 0, std::min(touched_, bytes));
        touched_ = std::max(touched_, bytes);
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

void StateSet::Grow(size_t slot, uint32_t hash, uint32_t id) {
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
    Rebuild(capacity_ * 2, idBits_);
}

}  // namespace solver::detail
