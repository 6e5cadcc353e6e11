#include "widgets/vfx_bg_border.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "widgets/screen_anchored.h"

namespace {

struct CountingAnchor : engine::Behaviour, meta::IScreenAnchored {
    int anchored = 0;
    void Anchor() override { ++anchored; }
};

engine::NodeId Emitter(engine::Engine& e, const char* name) {
    engine::NodeId n = e.CreateNode(name);
    e.Get(n)->particles = engine::ParticleEmitter{};
    e.Get(n)->particles->def.count = 5;
    return n;
}

TEST(VfxBgBorder, TriggerReanchorsStretchesToTheViewAndPlays) {
    engine::Engine e({.screenWidth = 720, .screenHeight = 1280});
    e.camera().orthographicSize = 4;
    auto* fx = e.AddBehaviour<meta::VfxBgBorder>(e.CreateNode("VfxBgBorder"));
    auto* anchor = e.AddBehaviour<CountingAnchor>(e.CreateNode("anchor"));
    fx->anchors = {anchor->id(), fx->id()};  // a behaviour that is no anchor is passed over
    fx->vfxBgBorder = Emitter(e, "border");
    fx->vfxSide = {Emitter(e, "left"), Emitter(e, "right")};
    e.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(fx->GetHeightSize(), 8.0f);
    EXPECT_FLOAT_EQ(fx->GetWidthSize(), 4.5f);

    fx->TriggerVfx();
    EXPECT_EQ(anchor->anchored, 1);
    EXPECT_FLOAT_EQ(e.Get(fx->vfxBgBorder)->particles->def.sizeMultiplier.x, 6.5f);
    for (engine::NodeId side : fx->vfxSide) {
        EXPECT_FLOAT_EQ(e.Get(side)->particles->def.sizeMultiplier.y, 10.0f);
        EXPECT_EQ(e.LiveParticles(side), 5u);
    }
    EXPECT_EQ(e.LiveParticles(fx->vfxBgBorder), 5u);
}

}  // namespace
