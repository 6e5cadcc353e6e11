#pragma once
// The screen-border effect played when a tube is finished: a burst along the
// bottom edge and one up each side, stretched to the visible world.
#include <vector>

#include "engine/behaviour.h"
#include "engine/node.h"

namespace meta {

class VfxBgBorder : public engine::Behaviour {
  public:
    // The camera is the engine's one camera (`_camera` of the design).
    std::vector<engine::BehaviourId> anchors;  // behaviours that are IScreenAnchored
    engine::NodeId vfxBgBorder;                // the main border emitter (along x)
    engine::NodeId vfxTop;                     // kept for screens; no operation uses it
    std::vector<engine::NodeId> vfxSide;       // the side emitters (along y)

    // Re-anchors, stretches the emitters to the visible world (the main one
    // to width + 2 along x, the sides to height + 2 along their length) and
    // plays the main one with its sides.
    void TriggerVfx();
    // The visible world: 2 x the camera's half-height, and that x its aspect.
    float GetHeightSize() const;
    float GetWidthSize() const;

    const char* TypeName() const override { return "VfxBgBorder"; }
};

}  // namespace meta
