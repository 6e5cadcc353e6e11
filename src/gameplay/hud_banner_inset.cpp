#include "gameplay/hud_banner_inset.h"

#include <algorithm>
#include <cmath>

#include "ads/ad_screen_view.h"
#include "engine/engine.h"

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
    float inset = 0;
    if (banner && e.ActiveInHierarchy(banner) && e.IsAlive(panel)) {
        // The strip's top edge, in the units of the HUD's parent, from its bottom edge.
        const engine::NodeId parent = e.Parent(panel);
        const engine::ScreenRect strip = e.ScreenRectOf(banner);
        const engine::ScreenRect area = parent ? e.ScreenRectOf(parent) : e.ScreenRectOf(panel);
        const float units = parent ? e.LossyScale(parent).y : 1.0f;
        const float pxPerUnit = units * e.SpaceToScreenMatrix(e.SpaceOf(panel)).d;
        if (pxPerUnit > 0)
            inset = std::max(0.0f, (strip.y1 - area.y0) / pxPerUnit);
    }
    if (std::fabs(inset - inset_) < 0.01f)
        return;
    inset_ = inset;
    e.SetOffsets(panel, {e.OffsetMin(panel).x, inset}, e.OffsetMax(panel));
}

}  // namespace gameplay
