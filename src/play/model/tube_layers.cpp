#include "play/model/tube_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "level/pour_rule.h"
#include "play/model/coordinates.h"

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

float DrainedShare(int j, int amount, float p) {
    const float left = static_cast<float>(amount) * (1.0f - std::clamp(p, 0.0f, 1.0f));
    return std::clamp(left - static_cast<float>(j), 0.0f, 1.0f);
}

std::optional<std::pair<float, float>> ChordAt(const std::array<engine::Vec2, 4>& c, float y) {
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (size_t i = 0; i < c.size(); ++i) {
        const engine::Vec2 a = c[i], b = c[(i + 1) % c.size()];
        if ((a.y - y) * (b.y - y) > 0 || a.y == b.y)
            continue;
        const float x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    if (lo > hi)
        return std::nullopt;
    return std::make_pair(lo, hi);
}

MarkPlace PlaceMark(const std::array<engine::Vec2, 4>& glass, float boxBottomY, float layerHeight,
                    float markSize) {
    MarkPlace m;
    const float mid = boxBottomY + layerHeight / 2;
    const auto chord = ChordAt(glass, mid);
    if (!chord || layerHeight <= 0 || markSize <= 0) {
        m.position = {0, layerHeight / 2};
        m.scale = 0;
        return m;
    }
    m.position = {(chord->first + chord->second) / 2, layerHeight / 2};
    // A little room on every side, so the glass edge never cuts it.
    const float room = std::min(layerHeight, chord->second - chord->first) * 0.9f;
    m.scale = std::clamp(room / markSize, 0.0f, 1.0f);
    return m;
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
