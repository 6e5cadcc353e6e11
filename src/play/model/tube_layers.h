#pragma once
// What each layer box of a tube view shows for a slot list: at set-up, after
// an undo restore, while filling and while tilting. Heights are board units.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math.h"

namespace gameplay {

struct LayerView {
    int32_t id = 0;      // slot id drawn (colour through the palette)
    bool shown = false;  // layer image visible
    bool mark = false;   // hidden-layer mark shown (id 100)
    float height = 0;    // box height
};

struct TubeLayers {
    std::vector<LayerView> layers;  // one per layer box of the template
    float valueWaterCurrent = 1;    // liquid level, fraction of capacity
    bool isFinish = false;          // `capacity` layers of one id (set-up only)
};

// Layer column geometry of a tube view.
struct TubeMetrics {
    int capacity = 4;
    float hightBottle = 400;
    float hightColor() const { return hightBottle / static_cast<float>(capacity); }
    float highNormalColor() const { return 1.0f / static_cast<float>(capacity); }
};

// The layers a slot list shows at rest: filled slots at full height (mark on
// for 100), empty slots and boxes beyond the slots hidden at height 0;
// valueWaterCurrent = filled slots / capacity; isFinish when all filled
// layers share one id and number `capacity`.
TubeLayers LayersAtRest(const std::vector<int32_t>& idWater, int layerBoxCount,
                        const TubeMetrics& m);

// One frame of filling: heights of the layer boxes for the liquid level
// `valueWaterCurrent`. Boxes below the level's layer are full, the level's
// layer is partial, higher boxes keep their height.
void ApplyFillLevel(std::vector<float>& heights, float valueWaterCurrent, const TubeMetrics& m);

// Level keeping while tilted by `tiltDegrees` from upright: the height of a
// layer box before the mouth limit is applied.
float TiltedLayerHeight(float hightColor, float tiltDegrees, bool bottomLayer);
// The mouth limit: a box whose top (world) rises above `limitWorldY` is cut
// to (limit - its world y) in board units, within 0 .. hightColor.
float ClampToMouth(float height, float boxWorldY, float limitWorldY, float scale, float hightColor);

// The layers a pour takes away drain with the pour's progress `p` (0..1), top
// one first, so the source is empty exactly when its stream stops: the
// fraction (0..1) of poured layer `j` (0 the lowest of `amount`) still shown.
float DrainedShare(int j, int amount, float p);

// The part of the horizontal line at height `y` inside the convex
// quadrilateral `corners` (the glass's inside, in the liquid container's
// frame): {left, right}, or none when the line misses it.
std::optional<std::pair<float, float>> ChordAt(const std::array<engine::Vec2, 4>& corners, float y);

// Where a hidden-layer mark sits in its layer box and how much it is scaled:
// in the middle of the part of the layer inside the glass, never larger than
// the layer, so it stays whole and in view while the tube tilts.
struct MarkPlace {
    engine::Vec2 position;  // in the layer box
    float scale = 1;
};
MarkPlace PlaceMark(const std::array<engine::Vec2, 4>& glass, float boxBottomY, float layerHeight,
                    float markSize);

// Bottom y of each layer box stacked upward from `bottomY` (a vertical layout).
std::vector<float> StackLayerBoxes(float bottomY, const std::vector<float>& heights);

}  // namespace gameplay
