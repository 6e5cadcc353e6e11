#pragma once
// Storage of the searched positions, filed by cell (merge count x, count of
// non-merging moves y). A record is a position's stored form (see
// position_codec.h); beside it, in arrays of their own that the search never
// reads, each record's parent id and move (indexes into the parent's sorted
// order; tube numbers are rebuilt only for the answer) and hash (read only
// when the state set grows). Records sit in
// small chunks so a cell grows without copying and a position's id
// (chunk * kChunk + offset) never changes.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "solver/detail/big_buffer.h"
#include "solver/detail/copy_bytes.h"

namespace solver::detail {

inline constexpr uint32_t kNoParent = 0xFFFFFFFFu;

class StateStore {
  public:
    static constexpr uint32_t kChunk = 16;  // records per chunk

    // `idBound`: more than any id the search can hand out. Memory of an
    // earlier search is kept when large enough.
    void Reset(int contentBytes, uint64_t idBound, bool hugePages = true);

    // `was`: the parent's vial numbers at `src` and `dst` (below 65536),
    // which the search reads back to know the move that made a position
    // without touching the parent's record.
    // Inline: it runs once per new position, in the search's hot loop.
    // `kBytes`: the records' size when known at compile time.
    template <size_t kBytes = 0>
    uint32_t Add(int x, int y, const uint8_t* content, uint32_t hash, uint32_t parent, int src,
                 int dst, uint32_t wasSrc = 0, uint32_t wasDst = 0) {
        assert((kBytes == 0 || kBytes == static_cast<size_t>(contentBytes_)) &&
               "a fixed record size must be the store's");
        assert(x >= 0 && x < rows_ && y >= 0 && y < columns() && "cell out of range");
        assert(src < 256 && dst < 256 && "a move names vial indexes below 256");
        assert(wasSrc < 65536 && wasDst < 65536 && "vial numbers kept below 65536");
        Cell& c = columns_[y][x];
        if (c.count % kChunk == 0)
            c.chunks.push_back(NewChunk());
        const uint32_t id = c.chunks.back() * kChunk + c.count % kChunk;
        ++c.count;
        ++size_;
        const size_t at = static_cast<size_t>(id);
        if constexpr (kBytes > 0)
            std::memcpy(records_.data() + at * stride_, content, kBytes);
        else
            CopyBytes(records_.data() + at * stride_, content, static_cast<size_t>(contentBytes_));
        std::memcpy(parents_.data() + at * 4, &parent, 4);
        std::memcpy(hashes_.data() + at * 4, &hash, 4);
        const uint8_t move[2] = {static_cast<uint8_t>(src), static_cast<uint8_t>(dst)};
        std::memcpy(moves_.data() + at * 2, move, 2);
        const uint16_t was[2] = {static_cast<uint16_t>(wasSrc), static_cast<uint16_t>(wasDst)};
        std::memcpy(was_.data() + at * 4, was, 4);
        return id;
    }

    const uint8_t* Record(uint32_t id) const {
        return records_.data() + static_cast<size_t>(id) * stride_;
    }
    int contentBytes() const { return contentBytes_; }
    uint32_t Parent(uint32_t id) const {
        uint32_t v;
        std::memcpy(&v, parents_.data() + static_cast<size_t>(id) * 4, 4);
        return v;
    }
    uint32_t Hash(uint32_t id) const {
        uint32_t v;
        std::memcpy(&v, hashes_.data() + static_cast<size_t>(id) * 4, 4);
        return v;
    }
    // The parent's vial numbers that the move of `id` poured from and into.
    uint32_t WasSrc(uint32_t id) const { return Was(id, 0); }
    uint32_t WasDst(uint32_t id) const { return Was(id, 1); }
    int MoveSrc(uint32_t id) const { return moves_.data()[static_cast<size_t>(id) * 2]; }
    int MoveDst(uint32_t id) const { return moves_.data()[static_cast<size_t>(id) * 2 + 1]; }

    // Cells: rows 0..rows-1, columns added on demand.
    void SetRows(int rows) { rows_ = rows; }
    int rows() const { return rows_; }
    int columns() const { return static_cast<int>(columns_.size()); }
    void EnsureColumn(int y);
    size_t CellSize(int x, int y) const;
    uint32_t FirstOf(int x, int y) const;
    // The id of the record filed `at`-th in a cell.
    uint32_t IdAt(int x, int y, size_t at) const {
        return columns_[y][x].chunks[at / kChunk] * kChunk + static_cast<uint32_t>(at % kChunk);
    }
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

    size_t BytesUsed() const;
    size_t size() const { return size_; }

  private:
    struct Cell {
        std::vector<uint32_t> chunks;
        uint32_t count = 0;
    };
    uint32_t NewChunk();
    uint32_t Was(uint32_t id, int which) const {
        uint16_t v;
        std::memcpy(&v, was_.data() + static_cast<size_t>(id) * 4 + 2 * which, 2);
        return v;
    }

    int contentBytes_ = 0;
    size_t stride_ = 0;
    int rows_ = 0;
    size_t size_ = 0;
    std::vector<std::vector<Cell>> columns_;
    BigBuffer records_;  // chunk k holds ids k * kChunk .. k * kChunk + kChunk - 1
    BigBuffer parents_;  // 4 bytes per id
    BigBuffer hashes_;   // 4 bytes per id
    BigBuffer moves_;    // source and target index, 1 byte each per id
    BigBuffer was_;      // the parent's source and target vial numbers, 2 bytes each per id
    uint32_t chunkCount_ = 0;
    uint32_t chunkLimit_ = 0;
};

}  // namespace solver::detail
