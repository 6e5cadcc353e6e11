#pragma once
// The win confetti, placed at the bottom corners of the view.
#include "engine/behaviour.h"

namespace gameplay {

class GameVfxController : public engine::Behaviour {
  public:
    engine::NodeId winVfx;  // played as a whole (both emitters)
    engine::NodeId confettiLeft, confettiRight;

    // Builds the effect nodes under this object's node.
    void Build();
    void PlayWinVfx();
    const char* TypeName() const override { return "GameVfxController"; }
};

}  // namespace gameplay
