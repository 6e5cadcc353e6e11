#pragma once
// An SVG chart of a level pack: optimal length and difficulty per level,
// and a strip with the shape of each level.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/level_generator.h"

namespace tools {

// The whole pack, or its first `firstLevels` levels (0: all).
std::string PackChartSvg(const std::vector<GeneratedLevel>& pack, size_t firstLevels = 0);

}  // namespace tools
