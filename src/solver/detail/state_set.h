#pragma once
// The exact set of visited positions: open addressing with linear probing
// over one flat array of 32-bit slots. A slot holds the record id + 1 and,
// in its spare high bits, a few bits of the position's hash, so most probes
// that do not match are rejected without touching the record. A hash match
// is always confirmed by comparing the whole stored position.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "solver/detail/big_buffer.h"
#include "solver/detail/state_store.h"

namespace solver::detail {

// Positions are short (tens of bytes): compare them in 8-byte words, the
// last word overlapping the one before it.
inline bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    if (n < 8)
        return std::memcmp(a, b, n) == 0;
    uint64_t x, y;
    for (size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
}

class StateSet {
  public:
    // Empties the set; its memory is kept for the next search. `most`: the
    // most positions the search may store, so the set can reserve address
    // space for all of them and grow in place.
    void Reset(const StateStore* store, uint64_t most, size_t capacityPow2 = size_t{1} << 16,
               bool hugePages = true);
    // Reset without clearing: the table is cleared (and its pages first
    // written) by ClearSome, a part at a time, before the first Find.
    void ResetDeferred(const StateStore* store, uint64_t most, size_t capacityPow2, bool hugePages);
    // Clears up to `freshBytes` of pages never written (each first write
    // costs the kernel a page) or up to `residentBytes` of pages written
    // before (a plain memset), and says how much of each it cleared.
    struct Cleared {
        size_t fresh = 0;
        size_t resident = 0;
    };
    Cleared ClearSome(size_t freshBytes, size_t residentBytes);
    bool cleared() const { return cleared_ == clearEnd_; }

    // The id of the stored position equal to `content`, or kNoParent when
    // absent; then `slot` is where Insert puts it. `kBytes`: the records'
    // size when known at compile time.
    template <size_t kBytes = 0>
    uint32_t Find(uint32_t hash, const uint8_t* content, size_t& slot) const {
        size_t i = hash >> shift_;
        const uint32_t tag = TagOf(hash);
        const size_t n = kBytes > 0 ? kBytes : static_cast<size_t>(store_->contentBytes());
        for (;;) {
            const uint32_t e = slots_[i];
            if (e == 0)
                break;
            if ((e >> idBits_) == tag) {
                const uint32_t id = (e & idMask_) - 1;
                if (SameBytes(store_->Record(id), content, n))
                    return id;
            }
            i = (i + 1) & mask_;
        }
        slot = i;
        return kNoParent;
    }

    void Prefetch(uint32_t hash) const { __builtin_prefetch(slots_ + (hash >> shift_)); }
    // Prefetches the record that the first slot with the hash's tag names,
    // which is nearly always the one a later Find compares with.
    void PrefetchRecord(uint32_t hash) const {
        size_t i = hash >> shift_;
        const uint32_t tag = TagOf(hash);
        for (uint32_t e = slots_[i]; e != 0; e = slots_[i]) {
            if ((e >> idBits_) == tag) {
                __builtin_prefetch(store_->Record((e & idMask_) - 1));
                return;
            }
            i = (i + 1) & mask_;
        }
    }
    // Inserts at the slot Find gave (no other insertion in between).
    // Inline: it runs once per new position; growing is the rare call.
    void Insert(size_t slot, uint32_t hash, uint32_t id) {
        if (id + 1 > idMask_ || (size_ + 1) * 5 > capacity_ * 4) {
            Grow(slot, hash, id);
            return;
        }
        slots_[slot] = (TagOf(hash) << idBits_) | (id + 1);
        ++size_;
    }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    size_t BytesUsed() const { return capacity_ * sizeof(uint32_t); }

  private:
    uint32_t TagOf(uint32_t hash) const { return hash & tagMask_; }
    void Rebuild(size_t capacity, int idBits, bool clear = true);
    void Place(uint32_t hash, uint32_t id);
    void Grow(size_t slot, uint32_t hash, uint32_t id);

    const StateStore* store_ = nullptr;
    BigBuffer buffer_;
    uint32_t* slots_ = nullptr;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    int shift_ = 32;  // slot index = hash >> shift_
    int idBits_ = 22;
    uint32_t idMask_ = 0;
    uint32_t tagMask_ = 0;
    size_t size_ = 0;
    size_t touched_ = 0;  // bytes of buffer_ written since it was mapped
    size_t cleared_ = 0;  // deferred clearing: done up to here, of clearEnd_
    size_t clearEnd_ = 0;
    bool hugePages_ = true;
    size_t reserve_ = 0;  // bytes of address space for the largest set
};

}  // namespace solver::detail
