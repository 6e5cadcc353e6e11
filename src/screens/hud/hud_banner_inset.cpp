#include "screens/hud/hud_banner_inset.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "screens/ads/ad_screen_view.h"

namespace gameplay {

void HudBannerInset::Start() {
    if (!banner) {
        if (auto* view = engine().FindObjectOfType<InAppAdvertising::AdScreenView>())
            banner = view->adBanner;
    }
    Apply();
}

void HudBannerInset::Update(float) {
    Apply();
}

void HudBannerInset::Apply() {
    engine::Engine& e = engine();
    // The strip's top edge above the window's bottom, in pixels.
    const float px =
        banner && e.ActiveInHierarchy(banner) ? std::max(0.0f, e.ScreenRectOf(banner).y1) : 0.0f;
    if (std::fabs(px - insetPx_) < 0.01f)
        return;
    insetPx_ = px;
    for (engine::NodeId panel : panels) {
        if (!e.IsAlive(panel))
            continue;
        // In the units of the rectangle the panel is laid out in.
        const engine::NodeId parent = e.Parent(panel);
        const float units = parent ? e.LossyScale(parent).y : 1.0f;
        const float pxPerUnit = units * e.SpaceToScreenMatrix(e.SpaceOf(panel)).d;
        const float bottom = parent ? e.ScreenRectOf(parent).y0 : 0.0f;
        const float inset = pxPerUnit > 0 ? std::max(0.0f, (px - bottom) / pxPerUnit) : 0.0f;
        e.SetOffsets(panel, {e.OffsetMin(panel).x, px > 0 ? inset : 0.0f}, e.OffsetMax(panel));
    }
}

}  // namespace gameplay
