#include "solver/solver_types.h"

#include <algorithm>
#include <cassert>

namespace solver {

TVialTopInfo TVial::GetTopInfo() const {
    const int32_t volume = static_cast<int32_t>(colors.size());
    if (colors.empty() || colors.back() == 0)
        return {volume, 0, 0};
    TVialTopInfo info;
    while (colors[info.empty] == 0)
        ++info.empty;
    info.topcol = colors[info.empty];
    for (int32_t j = info.empty; j < volume && colors[j] == info.topcol; ++j)
        ++info.topvol;
    return info;
}

int32_t TVial::VialBlocks() const {
    if (colors.empty())
        return 0;
    int32_t blocks = 1;
    for (size_t j = 0; j + 1 < colors.size(); ++j) {
        if (colors[j] != colors[j + 1])
            ++blocks;
    }
    if (colors.front() == 0)
        --blocks;
    return blocks;
}

TNode::TNode(const std::vector<std::vector<int32_t>>& def) {
    assert(def.size() <= 256 && "a node holds at most 256 vials (pos is a byte)");
    Vials.reserve(def.size());
    for (size_t i = 0; i < def.size(); ++i)
        Vials.emplace_back(def[i], static_cast<uint8_t>(i));
}

int32_t TNode::NodeBlocks() const {
    int32_t blocks = 0;
    for (const TVial& v : Vials)
        blocks += v.VialBlocks();
    return blocks;
}

bool TNode::EqualQ(const TNode& node) const {
    if (Vials.size() != node.Vials.size())
        return false;
    for (size_t i = 0; i < Vials.size(); ++i) {
        if (Vials[i].colors != node.Vials[i].colors)
            return false;
    }
    return true;
}

int32_t Compare(const TVial& v1, const TVial& v2) {
    const size_t n = std::min(v1.colors.size(), v2.colors.size());
    for (size_t j = 0; j < n; ++j) {
        if (v1.colors[j] < v2.colors[j])
            return 1;
        if (v1.colors[j] > v2.colors[j])
            return -1;
    }
    return 0;
}

}  // namespace solver
