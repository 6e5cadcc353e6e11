#pragma once
// Storage of the searched positions, filed by cell (merge count x, count of
// non-merging moves y). Records are fixed-size byte strings:
//   packed sorted vials | hash (4) | parent id (3) and move (1)
// or, when ids or vial indexes do not fit those widths,
//   packed sorted vials | hash (4) | parent id (4) | move (2)
// kept in small chunks so a cell grows without copying and a position's id
// (chunk * kChunk + offset) never changes. The move is stored as indexes in
// the parent's sorted order; tube numbers are rebuilt only for the answer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "solver/detail/big_buffer.h"

namespace solver::detail {

inline constexpr uint32_t kNoParent = 0xFFFFFFFFu;

class StateStore {
  public:
    static constexpr uint32_t kChunk = 32;  // records per chunk

    // `idBound`: more than any id the search can hand out.
    void Reset(int contentBytes, int vialCount, uint64_t idBound);

    uint32_t Add(int x, int y, const uint8_t* content, uint32_t hash, uint32_t parent, int src,
                 int dst);

    const uint8_t* Record(uint32_t id) const {
        return records_.data() + static_cast<size_t>(id) * stride_;
    }
    int contentBytes() const { return contentBytes_; }
    uint32_t Hash(uint32_t id) const { return Read32(Record(id) + contentBytes_); }
    uint32_t Parent(uint32_t id) const {
        const uint32_t v = Read32(Record(id) + contentBytes_ + 4);
        if (!compact_)
            return v;
        return (v & kCompactId) == kCompactId ? kNoParent : (v & kCompactId);
    }
    int MoveSrc(uint32_t id) const;
    int MoveDst(uint32_t id) const;

    // Cells: rows 0..rows-1, columns added on demand.
    void SetRows(int rows) { rows_ = rows; }
    int rows() const { return rows_; }
    int columns() const { return static_cast<int>(columns_.size()); }
    void EnsureColumn(int y);
    size_t CellSize(int x, int y) const;
    uint32_t FirstOf(int x, int y) const;
    // Calls fn(id) for the cell's records in filing order; fn returns false to stop.
    template <typename Fn>
    void ForEach(int x, int y, Fn&& fn) const {
        if (y >= columns())
            return;
        const Cell& c = columns_[y][x];
        uint32_t left = c.count;
        for (uint32_t chunk : c.chunks) {
            const uint32_t n = left < kChunk ? left : kChunk;
            for (uint32_t k = 0; k < n; ++k) {
                if (!fn(chunk * kChunk + k))
                    return;
            }
            left -= n;
        }
    }

    // Calls fn(id) for every stored record, cell by cell.
    template <typename Fn>
    void ForEachStored(Fn&& fn) const {
        for (int y = 0; y < columns(); ++y) {
            for (int x = 0; x < rows_; ++x) {
                ForEach(x, y, [&](uint32_t id) {
                    fn(id);
                    return true;
                });
            }
        }
    }

    // Ids handed out so far are below this bound.
    uint32_t IdBound() const { return chunkCount_ * kChunk; }
    size_t BytesUsed() const;
    size_t size() const { return size_; }

  private:
    struct Cell {
        std::vector<uint32_t> chunks;
        uint32_t count = 0;
    };
    static uint32_t Read32(const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint32_t NewChunk();

    int contentBytes_ = 0;
    static constexpr uint32_t kCompactId = 0xFFFFFF;
    bool compact_ = true;
    size_t stride_ = 0;
    int rows_ = 0;
    size_t size_ = 0;
    std::vector<std::vector<Cell>> columns_;
    BigBuffer records_;  // chunk k holds ids k * kChunk .. k * kChunk + kChunk - 1
    uint32_t chunkCount_ = 0;
    uint32_t chunkLimit_ = 0;
};

}  // namespace solver::detail
