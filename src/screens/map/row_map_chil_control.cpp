#include "screens/map/row_map_chil_control.h"

#include <algorithm>

#include "engine/engine.h"
#include "screens/map/map_chil_control.h"

namespace gameplay {

void RowMapChilControl::Fill(int indexLine, int hightLevel, bool reScale) {
    line_ = indexLine;
    const int n = static_cast<int>(mapChilControls.size());
    for (int i = 0; i < n; ++i) {
        MapChilControl* tile = mapChilControls[static_cast<size_t>(i)].Get();
        if (tile == nullptr)
            continue;
        const int index = indexLine * n + i;
        if (index < 0 || (tileCount > 0 && index >= tileCount)) {
            tile->Clear();
            continue;
        }
        tile->Init(index, records ? records(index) : nullptr, hightLevel, reScale);
    }
}

void RowMapChilControl::ReInit(int indexLine, int hightLevel) {
    StopAnim();
    Fill(indexLine, hightLevel, true);
}

void RowMapChilControl::ReInit(int indexLine, int hightLevel, float timeScale) {
    StopAnim();
    engine::Engine& e = engine();
    const float half = std::max(0.0f, (timeScale - 0.2f) / 2);
    for (auto& t : mapChilControls)
        if (MapChilControl* tile = t.Get())
            e.tweens().Scale(tile->node(), 0.0f, half).SetUnscaled().SetEase(engine::Ease::InBack);
    line_ = indexLine;
    // Refilled at the halfway point, when the tiles are at their smallest,
    // keeping the shrunken scale, then grown back.
    task_ = e.tasks().AfterRealtime(node(), timeScale / 2, [this, indexLine, hightLevel, half] {
        task_ = {};
        Fill(indexLine, hightLevel, false);
        for (auto& t : mapChilControls)
            if (MapChilControl* tile = t.Get())
                engine()
                    .tweens()
                    .Scale(tile->node(), 1.0f, half)
                    .SetUnscaled()
                    .SetEase(engine::Ease::OutBack);
    });
}

void RowMapChilControl::StopAnim() {
    engine::Engine& e = engine();
    if (!task_.IsNull()) {
        e.tasks().Cancel(task_);
        task_ = {};
    }
    for (auto& t : mapChilControls) {
        if (MapChilControl* tile = t.Get()) {
            if (e.tweens().IsTweening(tile->node())) {
                e.tweens().Kill(tile->node());
                e.SetLocalScale(tile->node(), {1, 1});
            }
        }
    }
}

}  // namespace gameplay
