#pragma once
// Random levels drawn the same way on every machine: the level generator and
// the solver benchmarks draw from one seed through this.
#include <cstdint>

#include "level/struct_level.h"

namespace level {

// splitmix64: the same draws on every machine and standard library.
struct SplitMix64 {
    uint64_t s = 0;
    uint64_t Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

// `colours` full tubes of `capacity` layers, every colour (ids 1..colours)
// exactly `capacity` layers, shuffled; then `empties` empty tubes.
StructLevel ShuffledLevel(SplitMix64& rng, int colours, int capacity, int empties);

}  // namespace level
