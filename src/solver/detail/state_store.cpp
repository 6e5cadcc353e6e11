#include "solver/detail/state_store.h"

#include "solver/detail/copy_bytes.h"

#include <algorithm>
#include <cassert>

namespace solver::detail {
namespace {
// Slabs grow from small (small searches stay small) to large (large ones
// get huge pages and few allocations).
constexpr size_t kFirstSlabChunks = 64;
constexpr size_t kLargestSlabBytes = size_t{2} << 20;
}  // namespace

void StateStore::Reset(int contentBytes, int vialCount, uint64_t idBound) {
    contentBytes_ = contentBytes;
    compact_ = vialCount <= 16 && idBound < kCompactId;
    stride_ = static_cast<size_t>(contentBytes_) + (compact_ ? 8 : 10);
    rows_ = 0;
    size_ = 0;
    columns_.clear();
    chunks_.clear();
    slabs_.clear();
    slabChunks_ = 0;
    slabUsed_ = 0;
}

uint32_t StateStore::NewChunk() {
    if (slabUsed_ == slabChunks_) {
        const size_t chunkBytes = kChunk * stride_;
        slabChunks_ = slabChunks_ == 0
                          ? kFirstSlabChunks
                          : std::max(slabChunks_,
                                     std::min(slabChunks_ * 2,
                                              (kLargestSlabBytes + chunkBytes - 1) / chunkBytes));
        slabs_.emplace_back(slabChunks_ * chunkBytes);
        slabUsed_ = 0;
    }
    chunks_.push_back(slabs_.back().data() + slabUsed_ * kChunk * stride_);
    ++slabUsed_;
    return static_cast<uint32_t>(chunks_.size() - 1);
}

void StateStore::EnsureColumn(int y) {
    while (columns() <= y)
        columns_.emplace_back(static_cast<size_t>(rows_));
}

uint32_t StateStore::Add(int x, int y, const uint8_t* content, uint32_t hash, uint32_t parent,
                         int src, int dst) {
    assert(x >= 0 && x < rows_ && y >= 0 && y < columns() && "cell out of range");
    Cell& c = columns_[y][x];
    if (c.count % kChunk == 0)
        c.chunks.push_back(NewChunk());
    const uint32_t id = c.chunks.back() * kChunk + c.count % kChunk;
    ++c.count;
    ++size_;
    uint8_t* r = const_cast<uint8_t*>(Record(id));
    CopyBytes(r, content, static_cast<size_t>(contentBytes_));
    std::memcpy(r + contentBytes_, &hash, 4);
    if (compact_) {
        assert(id < kCompactId && "record id beyond the compact layout's bound");
        const uint32_t link = (parent == kNoParent ? kCompactId : parent) |
                              (static_cast<uint32_t>(src) << 24) |
                              (static_cast<uint32_t>(dst) << 28);
        std::memcpy(r + contentBytes_ + 4, &link, 4);
    } else {
        std::memcpy(r + contentBytes_ + 4, &parent, 4);
        r[contentBytes_ + 8] = static_cast<uint8_t>(src);
        r[contentBytes_ + 9] = static_cast<uint8_t>(dst);
    }
    return id;
}

int StateStore::MoveSrc(uint32_t id) const {
    const uint8_t* m = Record(id) + contentBytes_ + 4;
    return compact_ ? (m[3] & 15) : m[4];
}

int StateStore::MoveDst(uint32_t id) const {
    const uint8_t* m = Record(id) + contentBytes_ + 4;
    return compact_ ? (m[3] >> 4) : m[5];
}

size_t StateStore::CellSize(int x, int y) const {
    if (y >= columns() || x < 0 || x >= rows_)
        return 0;
    return columns_[y][x].count;
}

uint32_t StateStore::FirstOf(int x, int y) const {
    assert(CellSize(x, y) > 0 && "FirstOf on an empty cell");
    return columns_[y][x].chunks.front() * kChunk;
}

size_t StateStore::BytesUsed() const {
    size_t bytes = 0;
    for (const BigBuffer& slab : slabs_)
        bytes += slab.size();
    bytes += chunks_.capacity() * sizeof(uint8_t*);
    for (const auto& column : columns_) {
        bytes += column.capacity() * sizeof(Cell);
        for (const Cell& c : column)
            bytes += c.chunks.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

}  // namespace solver::detail
