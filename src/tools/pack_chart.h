#pragma once
// An SVG chart of a level pack: optimal length and difficulty per level.
#include <string>
#include <vector>

#include "tools/level_generator.h"

namespace tools {

std::string PackChartSvg(const std::vector<GeneratedLevel>& pack);

}  // namespace tools
