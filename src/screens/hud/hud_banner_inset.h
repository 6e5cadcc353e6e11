#pragma once
// Keeps the play screen clear of the ad banner strip: while the banner is
// shown, each of `panels` (rectangles stretched over the window: the HUD's
// root, the board's canvas) ends at the strip's top edge, so the booster row
// and everything anchored to the bottom sit above it, and the board is
// centred in what is left, at every window shape; when it goes, they take
// the whole window again.
#include <vector>

#include "engine/behaviour.h"
#include "engine/node.h"

namespace gameplay {

class HudBannerInset : public engine::BehaviourOf<HudBannerInset> {
  public:
    std::vector<engine::NodeId> panels;  // anchored "full" in their parent (or the window)
    engine::NodeId banner;  // the banner strip (null: found among the ad screens at Start)

    void Start() override;
    void Update(float) override;
    // The strip keeps its pixels across some resizes while a panel's units change.
    void OnScreenResized() override {
        insetPx_ = -1;
        Apply();
    }
    const char* TypeName() const override { return "HudBannerInset"; }
    // Window pixels kept free at the bottom (0 while no banner is shown).
    float insetPx() const { return insetPx_; }

  private:
    void Apply();
    float insetPx_ = 0;
};

}  // namespace gameplay
