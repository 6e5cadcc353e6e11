#pragma once
// The fixed level sets of the solver benchmarks, drawn the same way on
// every machine.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "level/shuffled_level.h"
#include "level/struct_level.h"

namespace bench {

struct LevelShape {
    int colours, capacity, empties, levels;
};

// Larger levels than the shipped pack: 16 to 22 tubes, 14 to 20 colours,
// capacity 4 to 6, two empty tubes; searches of 10,000 to 250,000 states.
inline constexpr LevelShape kLargerShapes[] = {{14, 6, 2, 3}, {16, 5, 2, 3}, {16, 6, 2, 3},
                                               {18, 5, 2, 3}, {20, 4, 2, 3}, {20, 6, 2, 3}};
inline constexpr uint64_t kLargerSeed = 2026;

// Named levels of `shapes`, each shape drawn from its own generator seeded
// with `seed`.
template <size_t N>
std::vector<std::pair<std::string, StructLevel>> ShapedLevels(const LevelShape (&shapes)[N],
                                                              uint64_t seed) {
    std::vector<std::pair<std::string, StructLevel>> out;
    for (const LevelShape& s : shapes) {
        level::SplitMix64 rng{seed};
        for (int i = 0; i < s.levels; ++i) {
            out.emplace_back(fmt::format("c{}v{}e{}_{}", s.colours, s.capacity, s.empties, i + 1),
                             level::ShuffledLevel(rng, s.colours, s.capacity, s.empties));
        }
    }
    return out;
}

}  // namespace bench
