#pragma once
// Small shuffled levels for the table-driven solver checks.
#include <cstdint>
#include <random>
#include <vector>

#include "level/struct_level.h"

namespace solver_test {

// `colours` full tubes of `capacity` layers shuffled at random, then `empties`
// empty tubes; colour ids are spaced (10, 20, ...) so renumbering shows.
inline StructLevel RandomLevel(uint32_t seed, int colours, int capacity, int empties) {
    std::mt19937 rng(seed);
    std::vector<int32_t> layers;
    for (int c = 1; c <= colours; ++c)
        layers.insert(layers.end(), capacity, c * 10);
    std::shuffle(layers.begin(), layers.end(), rng);
    StructLevel l;
    for (int t = 0; t < colours; ++t) {
        l.data.push_back({std::vector<int32_t>(layers.begin() + t * capacity,
                                               layers.begin() + (t + 1) * capacity)});
    }
    for (int e = 0; e < empties; ++e)
        l.data.push_back({std::vector<int32_t>(capacity, 0)});
    return l;
}

}  // namespace solver_test
