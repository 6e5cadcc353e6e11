#pragma once
#include <cstdint>

namespace engine::detail {
// Process-wide, so a handle from another engine or an old slot never matches.
uint32_t NextGeneration();
}  // namespace engine::detail
