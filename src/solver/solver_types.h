#pragma once
// The solver's plain position types. The search itself keeps positions
// packed (see detail/packed_vials.h); these are the readable forms used to
// build a start position, to inspect one, and by the answer walk-back.
#include <cstdint>
#include <vector>

namespace solver {

// Result of TVial::GetTopInfo.
struct TVialTopInfo {
    int32_t empty = 0;   // empty slots above the top layer; the capacity for an empty vial
    int32_t topcol = 0;  // colour of the top layer; 0 for an empty vial
    int32_t topvol = 0;  // length of the run of topcol at the top; 0 for an empty vial
};

// The move that produced a node: tube indexes in level order (0-based).
struct TMoveInfo {
    uint8_t srcvial = 0;
    uint8_t dstvial = 0;
    bool merged = false;  // the move lowered the block count by one
};

// One tube in one position: colours top slot first, 0 = empty slot; empty
// slots only ever stand above the layers.
struct TVial {
    std::vector<int32_t> colors;
    uint8_t pos = 0;  // the tube's index in the level, travels with the content

    TVial() = default;
    TVial(std::vector<int32_t> c, uint8_t p) : colors(std::move(c)), pos(p) {}

    TVialTopInfo GetTopInfo() const;
    int32_t VialBlocks() const;  // number of colour runs
};

// One position: one vial per tube, in canonical order once sorted.
struct TNode {
    std::vector<TVial> Vials;
    uint32_t hash = 0;
    TMoveInfo MvInfo;

    TNode() = default;
    // Vial i from definition list i (top slot first) with pos = i; the hash is
    // left for the solver to compute (it owns the keys).
    explicit TNode(const std::vector<std::vector<int32_t>>& def);

    int32_t NodeBlocks() const;
    // Same colours vial by vial; meaningful between two sorted nodes.
    bool EqualQ(const TNode& node) const;
    void Destroy() { Vials.clear(); }
};

// 1 when v1 sorts before v2 (smaller colour at the first differing slot from
// the top), -1 when after, 0 when the colours are equal.
int32_t Compare(const TVial& v1, const TVial& v2);

}  // namespace solver
