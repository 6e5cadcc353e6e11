#pragma once
// The background picture of the play screen (a world-space image sized to
// the camera's view), one of `sprBg` by theme.
#include <string>
#include <vector>

#include "engine/behaviour.h"

namespace gameplay {

// One per game scene, made by the scene builder and handed to the play controller.
class BgControl : public engine::BehaviourOf<BgControl> {
  public:
    std::vector<std::string> sprBg;  // background pictures by theme (skin id)
    engine::NodeId spriteRenderer;   // the background image

    // Shows sprBg[index]; an index out of range shows entry 0 (with a warning).
    void ChangeBG(int index);
    void ChangeBG(const std::string& sprite);
    std::string current() const;

    void Update(float dt) override;  // keeps the image covering the view
    const char* TypeName() const override { return "BgControl"; }
};

}  // namespace gameplay
