#pragma once
// The moving surface wave of a tube view: three strips of a wave picture
// scrolling sideways on the top layer, grown and shrunk by its vertical scale.
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace gameplay {

class WaveControl : public engine::BehaviourOf<WaveControl> {
  public:
    std::vector<engine::NodeId> imgWave;                // the wave images (one per strip)
    std::vector<engine::NodeId> trsWave;                // the three strips, side by side
    engine::NodeId trs;                                 // the wave's own box (this node)
    std::string spr[2] = {"tube/wave0", "tube/wave1"};  // [0] pouring tube, [1] filling tube
    float ofset = 0;
    float speed = 0;
    float timeMove = 0.3f;
    bool isX3Time = false;

    // Builds the wave's nodes under `parent`, hidden.
    static WaveControl* Build(engine::Engine& e, engine::NodeId parent, float stripHeight);

    // Shows the wave in colour `color` with picture spr[typeWave] (0 move, 1 fill);
    // scrolls left when `rotate` is above 180.
    void Init(engine::Color color, int typeWave, float rotate);
    void Deactive();        // shrink in 0.1 s, then hide
    void DeactiveIntant();  // hide at once
    bool shown() const;

    void Update(float dt) override;
    void RemapRefs(engine::NodeRemap& r) override;
    const char* TypeName() const override { return "WaveControl"; }
};

}  // namespace gameplay
