#pragma once
// Plays a particle effect on request (a screen's celebration burst).
#include "engine/behaviour.h"
#include "engine/node.h"

namespace meta {

class ShowEffect : public engine::BehaviourOf<ShowEffect> {
  public:
    engine::NodeId particleSystemEffect;  // a node with an emitter

    void ShowEffect1();
    void RemapRefs(engine::NodeRemap& remap) override { remap(particleSystemEffect); }
    const char* TypeName() const override { return "ShowEffect"; }
};

}  // namespace meta
