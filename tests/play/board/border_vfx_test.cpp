// The screen-border effect of the game scene plays when a tube is finished.
#include "play/board/border_vfx.h"

#include <gtest/gtest.h>

#include "support/game_session.h"
#include "widgets/vfx_bg_border.h"

namespace {

using test_support::LevelJson;

class BorderVfx : public test_support::GameSessionTest {};

TEST_F(BorderVfx, AFinishedTubePlaysTheBorderAlongTheVisibleEdges) {
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 1, 1, 0}, {3, 3, 0, 0}, {0, 0, 0, 0}, {3, 3, 0, 0}}));
    meta::VfxBgBorder* fx = gm().border.Get();
    ASSERT_NE(fx, nullptr);
    engine::Engine& e = session->engine();
    EXPECT_EQ(e.LiveParticles(fx->vfxBgBorder), 0u);
    Run("tap 2\ntap 3\nwait 2");
    EXPECT_EQ(e.LiveParticles(fx->vfxBgBorder), 0u) << "no tube finished yet";
    Run("tap 0\ntap 1\nwait 1");
    ASSERT_TRUE(Dump()["tubes"][1]["isFinish"]);
    // Still glowing a moment after the finish (the burst lives up to 1.4 s).
    EXPECT_GT(e.LiveParticles(fx->vfxBgBorder), 0u);
    for (engine::NodeId side : fx->vfxSide)
        EXPECT_GT(e.LiveParticles(side), 0u);
    const float width = fx->GetWidthSize();
    EXPECT_FLOAT_EQ(e.Get(fx->vfxBgBorder)->particles->def.sizeMultiplier.x, width + 2);
    // The bottom emitter sits at the bottom edge of the view.
    const engine::Vec2 bottom = e.camera().ScreenToWorld({e.camera().ScreenWidth() / 2.0f, 0});
    EXPECT_NEAR(e.WorldPosition(fx->vfxBgBorder).y, bottom.y, 1e-3f);
}

}  // namespace
