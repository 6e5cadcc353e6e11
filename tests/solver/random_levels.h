#pragma once
// Small shuffled levels for the table-driven solver checks.
#include <cstdint>
#include <random>
#include <vector>

#include "level/struct_level.h"

namespace solver_test {

// A level from its tubes, bottom layer first (0: empty slot).
inline StructLevel Level(std::vector<std::vector<int32_t>> tubes) {
    StructLevel l;
    for (auto& t : tubes)
        l.data.push_back({std::move(t)});
    return l;
}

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

// The same layers dealt into `tubes` tubes of random fill (bottom first,
// empty slots above), so colours are spread and start vials part-filled.
inline StructLevel SpreadLevel(uint32_t seed, int colours, int capacity, int tubes) {
    std::mt19937 rng(seed);
    std::vector<int32_t> layers;
    for (int c = 1; c <= colours; ++c)
        layers.insert(layers.end(), capacity, c * 10);
    std::shuffle(layers.begin(), layers.end(), rng);
    std::vector<int> fill(static_cast<size_t>(tubes), 0);
    for (size_t placed = 0; placed < layers.size();) {
        const int t = static_cast<int>(rng() % static_cast<uint32_t>(tubes));
        if (fill[t] < capacity) {
            ++fill[t];
            ++placed;
        }
    }
    StructLevel l;
    size_t next = 0;
    for (int t = 0; t < tubes; ++t) {
        std::vector<int32_t> stick(static_cast<size_t>(capacity), 0);
        for (int k = 0; k < fill[t]; ++k)
            stick[k] = layers[next++];
        l.data.push_back({std::move(stick)});
    }
    return l;
}

}  // namespace solver_test
