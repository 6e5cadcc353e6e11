#include "level/shuffled_level.h"

#include <utility>
#include <vector>

namespace level {

StructLevel ShuffledLevel(SplitMix64& rng, int colours, int capacity, int empties) {
    std::vector<int32_t> layers;
    for (int c = 1; c <= colours; ++c)
        layers.insert(layers.end(), capacity, c);
    for (size_t i = layers.size(); i > 1; --i)
        std::swap(layers[i - 1], layers[rng.Below(static_cast<uint32_t>(i))]);
    StructLevel l;
    for (int t = 0; t < colours; ++t) {
        l.data.push_back({std::vector<int32_t>(layers.begin() + t * capacity,
                                               layers.begin() + (t + 1) * capacity)});
    }
    for (int e = 0; e < empties; ++e)
        l.data.push_back({std::vector<int32_t>(capacity, kEmptySlot)});
    return l;
}

}  // namespace level
