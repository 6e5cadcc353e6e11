#pragma once
// What each layer box of a tube view shows for a slot list: at set-up, after
// an undo restore, while filling and while tilting. Heights are board units.
#include <cstdint>
#include <vector>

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

// Bottom y of each layer box stacked upward from `bottomY` (a vertical layout).
std::vector<float> StackLayerBoxes(float bottomY, const std::vector<float>& heights);

}  // namespace gameplay
