#include "gameplay/tube_layers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gameplay/coordinates.h"
#include "level/pour_rule.h"

namespace gameplay {

TubeLayers LayersAtRest(const std::vector<int32_t>& idWater, int layerBoxCount,
                        const TubeMetrics& m) {
    TubeLayers out;
    out.layers.resize(static_cast<size_t>(std::max(layerBoxCount, 0)));
    int filled = 0;
    for (size_t i = 0; i < out.layers.size() && i < idWater.size(); ++i) {
        LayerView& l = out.layers[i];
        l.id = idWater[i];
        if (l.id == kEmptySlot)
            continue;
        l.shown = true;
        l.mark = l.id == kHiddenLayer;
        l.height = m.hightColor();
        ++filled;
    }
    // Also right for a full tube (1) and for a restored full tube, whose
    // level would otherwise keep the value from before the restore.
    out.valueWaterCurrent = static_cast<float>(filled) / static_cast<float>(m.capacity);
    out.isFinish = static_cast<int>(idWater.size()) == m.capacity &&
                   level::IsFinishedTube(idWater, m.capacity);
    return out;
}

void ApplyFillLevel(std::vector<float>& heights, float valueWaterCurrent, const TubeMetrics& m) {
    const float hnc = m.highNormalColor();
    const int n = static_cast<int>(std::floor(valueWaterCurrent / hnc));
    for (int i = 0; i < static_cast<int>(heights.size()); ++i) {
        if (i < n) {
            heights[static_cast<size_t>(i)] = m.hightColor();
        } else if (i == n) {
            heights[static_cast<size_t>(i)] =
                std::fmod(valueWaterCurrent, hnc) * static_cast<float>(m.capacity) * m.hightColor();
        }
    }
}

float TiltedLayerHeight(float hightColor, float tiltDegrees, bool bottomLayer) {
    const float c = std::cos(tiltDegrees * std::numbers::pi_v<float> / 180.0f);
    return hightColor - (hightColor - c * hightColor) / (bottomLayer ? 2.0f : 1.25f);
}

float ClampToMouth(float height, float boxWorldY, float limitWorldY, float scale,
                   float hightColor) {
    const float top = boxWorldY + coords::BoardToWorld(height, scale);
    if (top <= limitWorldY)
        return height;
    return std::clamp(coords::WorldToBoard(limitWorldY - boxWorldY, scale), 0.0f, hightColor);
}

std::vector<float> StackLayerBoxes(float bottomY, const std::vector<float>& heights) {
    std::vector<float> bottoms;
    bottoms.reserve(heights.size());
    float y = bottomY;
    for (float h : heights) {
        bottoms.push_back(y);
        y += h;
    }
    return bottoms;
}

}  // namespace gameplay
