#pragma once
// The effect of a finished tube: confetti and sparkles in the tube's colour
// rising out of its mouth.
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace gameplay {

class EffectDoneBottle : public engine::BehaviourOf<EffectDoneBottle> {
  public:
    engine::NodeId vfxConfetti;
    engine::NodeId vfxConfettiColor;
    std::vector<engine::NodeId> vfxConfettiColors;  // take the tube's colour
    float lifetime = 2.0f;  // seconds until the played effect removes itself
    engine::NodeId layer;   // kept last among its siblings (none: stays where it was made)

    // An effect node under `parent` at `position`; with a `layer`, it stands
    // at that place on screen but lives in `layer`, kept above everything
    // else there while it plays (a win's dimming opens over the board).
    static EffectDoneBottle* Build(engine::Engine& e, engine::NodeId parent, engine::Vec2 position,
                                   engine::NodeId layer = {});

    // Every colour-taking effect gets the colour's red, green and blue (its own
    // alpha stays); all bursts play; the object removes itself once played.
    void ShowEffect(engine::Color color);

    void Update(float dt) override;
    void RemapRefs(engine::NodeRemap& r) override;
    const char* TypeName() const override { return "EffectDoneBottle"; }
};

}  // namespace gameplay
