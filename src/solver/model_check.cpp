#include "solver/model_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include <map>
#include <vector>

namespace solver {

base::Result<void> CheckModel(const StructLevel& level) {
    if (auto shape = level::CheckLevel(level, {.maxTubes = kMaxTubes}); !shape)
        return shape;
    const auto& tubes = level.data;
    const size_t capacity = tubes.front().stick.size();
    std::vector<int32_t> order;  // colours in order of first appearance
    std::map<int32_t, size_t> layers;
    for (const Data& tube : tubes) {
        for (int32_t id : tube.stick) {
            if (id != kEmptySlot && layers[id]++ == 0)
                order.push_back(id);
        }
    }
    for (int32_t id : order) {
        if (layers[id] != capacity) {
            return base::MakeError(fmt::format("colour {} has {} layers, the capacity is {}", id,
                                               layers[id], capacity));
        }
    }
    const int bits = std::max(1, static_cast<int>(std::bit_width(order.size())));
    if (static_cast<size_t>(bits) * capacity > 64) {
        return base::MakeError(
            fmt::format("{} colours in tubes of {} slots do not fit a vial of 64 bits",
                        order.size(), capacity));
    }
    return {};
}

base::Result<void> CheckKeptStart(const std::vector<std::vector<int32_t>>& start, int32_t vials,
                                  int32_t volume, int32_t colours) {
    if (static_cast<int32_t>(start.size()) != vials)
        return base::MakeError(
            fmt::format("the kept start has {} vials, the level {}", start.size(), vials));
    std::vector<int32_t> layers(static_cast<size_t>(std::max(colours, 0)) + 1, 0);
    for (size_t v = 0; v < start.size(); ++v) {
        if (static_cast<int32_t>(start[v].size()) != volume)
            return base::MakeError(
                fmt::format("vial {} of the kept start has {} slots, the level {}", v + 1,
                            start[v].size(), volume));
        bool liquid = false;
        for (int32_t id : start[v]) {
            if (id < 0 || id > colours)
                return base::MakeError(fmt::format(
                    "the kept start holds colour {}, the level has colours 1..{}", id, colours));
            if (id == kEmptySlot && liquid)
                return base::MakeError(fmt::format(
                    "vial {} of the kept start has an empty slot below a layer", v + 1));
            liquid = liquid || id != kEmptySlot;
            ++layers[static_cast<size_t>(id)];
        }
    }
    for (int32_t c = 1; c <= colours; ++c) {
        if (layers[static_cast<size_t>(c)] != volume)
            return base::MakeError(fmt::format("colour {} has {} layers in the kept start, not {}",
                                               c, layers[static_cast<size_t>(c)], volume));
    }
    return {};
}

}  // namespace solver
