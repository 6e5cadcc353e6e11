#include "solver/model_check.h"

#include <fmt/format.h>
#include <bit>

#include <map>
#include <vector>

namespace solver {

base::Result<void> CheckModel(const StructLevel& level) {
    const auto& tubes = level.data;
    if (tubes.empty())
        return base::MakeError("it has no tubes");
    if (tubes.size() > static_cast<size_t>(kMaxTubes)) {
        return base::MakeError(
            fmt::format("it has {} tubes, at most {} are supported", tubes.size(), kMaxTubes));
    }
    const size_t capacity = tubes.front().stick.size();
    if (capacity == 0)
        return base::MakeError("tube 1 has no slots");
    std::vector<int32_t> order;  // colours in order of first appearance
    std::map<int32_t, size_t> layers;
    for (size_t t = 0; t < tubes.size(); ++t) {
        const auto& stick = tubes[t].stick;
        if (stick.size() != capacity) {
            return base::MakeError(
                fmt::format("tube {} has {} slots, tube 1 has {}", t + 1, stick.size(), capacity));
        }
        bool sawEmpty = false;
        for (int32_t id : stick) {
            if (id == kEmptySlot) {
                sawEmpty = true;
                continue;
            }
            if (sawEmpty) {
                return base::MakeError(
                    fmt::format("tube {} has an empty slot below a layer", t + 1));
            }
            if (layers[id]++ == 0)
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
