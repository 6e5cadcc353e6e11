#include "solver/detail/state_store.h"

#include "solver/detail/copy_bytes.h"

#include <algorithm>
#include <cassert>

namespace solver::detail {
void StateStore::Reset(int contentBytes, int vialCount, uint64_t idBound) {
    contentBytes_ = contentBytes;
    compact_ = vialCount <= 16 && idBound < kCompactId;
    stride_ = static_cast<size_t>(contentBytes_) + (compact_ ? 8 : 10);
    rows_ = 0;
    size_ = 0;
    columns_.clear();
    chunkCount_ = 0;
    // Address space for every record the search may store, reserved at once
    // so an id maps to its record without a table; only the pages written
    // are ever backed by memory. 8 bytes of slack: vials are read with
    // 8-byte loads.
    const uint64_t chunks = (idBound + kChunk - 1) / kChunk;
    assert(chunks * kChunk < (uint64_t{1} << 31) && "record ids need at most 31 bits");
    chunkLimit_ = static_cast<uint32_t>(chunks);
    const size_t bytes = static_cast<size_t>(chunks) * kChunk * stride_ + 8;
    // A solver that searches level after level keeps its pages.
    if (records_.size() != bytes)
        records_ = BigBuffer(bytes, /*reserveOnly=*/true);
}

uint32_t StateStore::NewChunk() {
    assert(chunkCount_ < chunkLimit_ && "more chunks than the id bound allows");
    return chunkCount_++;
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
    size_t bytes = static_cast<size_t>(chunkCount_) * kChunk * stride_;
    for (const auto& column : columns_) {
        bytes += column.capacity() * sizeof(Cell);
        for (const Cell& c : column)
            bytes += c.chunks.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

}  // namespace solver::detail
