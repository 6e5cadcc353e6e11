#include "play/board/anchor_point_world_space.h"

#include "base/log.h"
#include "engine/engine.h"

namespace gameplay {

bool AnchorPointWorldSpace::Fractions(AnchorType type, engine::Vec2& out) {
    const int v = static_cast<int>(type);
    if (v < 0 || v > 8)
        return false;
    out = {static_cast<float>(v % 3) * 0.5f, 1.0f - static_cast<float>(v / 3) * 0.5f};
    return true;
}

void AnchorPointWorldSpace::Anchor() {
    engine::Vec2 f;
    if (!Fractions(anchorType, f)) {
        base::log::Error("AnchorPointWorldSpace: anchor value {} is not an AnchorType (0..8)",
                         static_cast<int>(anchorType));
        return;
    }
    engine::Engine& e = engine();
    const engine::Camera& cam = e.camera();
    const engine::Vec2 px{f.x * static_cast<float>(cam.ScreenWidth()),
                          f.y * static_cast<float>(cam.ScreenHeight())};
    e.SetWorldPosition(node(), cam.ScreenToWorld(px));
}

}  // namespace gameplay
