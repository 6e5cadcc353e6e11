#pragma once
// Keeps the play screen's HUD clear of the ad banner strip: while the banner
// is shown, the HUD's rectangle (`panel`, stretched over the window) ends at
// the strip's top edge, so the booster row and everything anchored to the
// bottom sit above it, at every window shape; when it goes, the HUD takes
// the whole window again.
#include "engine/behaviour.h"
#include "engine/node.h"

namespace gameplay {

class HudBannerInset : public engine::BehaviourOf<HudBannerInset> {
  public:
    engine::NodeId panel;   // the HUD root, anchored "full"
    engine::NodeId banner;  // the banner strip (null: found among the ad screens at Start)

    void Start() override;
    void Update(float) override;
    const char* TypeName() const override { return "HudBannerInset"; }
    // Canvas units kept free at the bottom (0 while no banner is shown).
    float inset() const { return inset_; }

  private:
    void Apply();
    float inset_ = 0;
};

}  // namespace gameplay
