#include "widgets/vfx_bg_border.h"

#include "engine/engine.h"
#include "widgets/screen_anchored.h"

namespace meta {

float VfxBgBorder::GetHeightSize() const {
    return 2.0f * engine().camera().orthographicSize;
}

float VfxBgBorder::GetWidthSize() const {
    return GetHeightSize() * engine().camera().Aspect();
}

void VfxBgBorder::TriggerVfx() {
    engine::Engine& e = engine();
    for (engine::BehaviourId id : anchors) {
        if (auto* a = dynamic_cast<IScreenAnchored*>(e.GetBehaviour(id)))
            a->Anchor();
    }
    const float height = GetHeightSize(), width = GetWidthSize();
    if (engine::Node* n = e.Get(vfxBgBorder); n && n->particles)
        n->particles->def.sizeMultiplier.x = width + 2;
    // The side emitters run up the screen: their length is along y.
    for (engine::NodeId side : vfxSide) {
        if (engine::Node* n = e.Get(side); n && n->particles)
            n->particles->def.sizeMultiplier.y = height + 2;
    }
    e.PlayParticles(vfxBgBorder);
    // The sides belong to the main effect and play with it.
    for (engine::NodeId side : vfxSide)
        e.PlayParticles(side);
}

}  // namespace meta
