#pragma once
#include <cstdint>
#include <vector>

namespace engine::detail {

// The index of a free slot of a handle table: a recycled one, else a new one
// appended with `append()`. Nodes, behaviours, tasks and tweens share this.
template <typename Append>
uint32_t TakeSlotIndex(std::vector<uint32_t>& freeList, size_t size, Append&& append) {
    if (!freeList.empty()) {
        const uint32_t index = freeList.back();
        freeList.pop_back();
        return index;
    }
    append();
    return static_cast<uint32_t>(size);
}

}  // namespace engine::detail
