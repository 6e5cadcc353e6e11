#include "solver/detail/state_store.h"

#include <bit>
#include <cassert>

#include "solver/detail/copy_bytes.h"

namespace solver::detail {

void StateStore::Reset(int contentBytes, uint64_t idBound, bool hugePages) {
    contentBytes_ = contentBytes;
    // Records of up to 16 bytes padded to a power of two: a record never
    // straddles two cache lines, so confirming a repeat costs one miss.
    stride_ = contentBytes_ <= 16 ? std::bit_ceil(static_cast<size_t>(contentBytes_))
                                  : static_cast<size_t>(contentBytes_);
    rows_ = 0;
    size_ = 0;
    columns_.clear();
    chunkCount_ = 0;
    // Address space for every record the search may store, reserved at once
    // so an id maps to its record without a table; only the pages written
    // are ever backed by memory, and a solver that searches level after
    // level keeps them (no fresh pages for the kernel to clear). 8 bytes of
    // slack: positions are read with 8-byte loads.
    const uint64_t chunks = (idBound + kChunk - 1) / kChunk;
    assert(chunks * kChunk < (uint64_t{1} << 31) && "record ids need at most 31 bits");
    chunkLimit_ = static_cast<uint32_t>(chunks);
    const size_t ids = static_cast<size_t>(chunks) * kChunk;
    const size_t bytes = ids * stride_ + 8;
    // Address space costs nothing: reserve to the next power of two, so the
    // next level (another record size, another id bound) fits in the pages
    // this one backed.
    const auto keep = [hugePages](BigBuffer& buffer, size_t need) {
        if (buffer.size() < need) {
            buffer = BigBuffer();
            buffer = BigBuffer(std::bit_ceil(need), /*reserveOnly=*/true, hugePages);
        }
    };
    keep(records_, bytes);
    keep(parents_, ids * 4);
    keep(hashes_, ids * 4);
    keep(moves_, ids * 2);
    keep(was_, ids * 4);
}

uint32_t StateStore::NewChunk() {
    assert(chunkCount_ < chunkLimit_ && "more chunks than the id bound allows");
    return chunkCount_++;
}

void StateStore::EnsureColumn(int y) {
    while (columns() <= y)
        columns_.emplace_back(static_cast<size_t>(rows_));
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
    size_t bytes = static_cast<size_t>(chunkCount_) * kChunk * (stride_ + 14);
    for (const auto& column : columns_) {
        bytes += column.capacity() * sizeof(Cell);
        for (const Cell& c : column)
            bytes += c.chunks.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

}  // namespace solver::detail
