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

}  // namespace solver
