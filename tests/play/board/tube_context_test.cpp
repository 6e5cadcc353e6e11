// A tube view reaches its board only through the context it was built with,
// and only while the behaviour providing that context lives.
#include "play/board/tube_context.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "support/game_session.h"

namespace {

using gameplay::BottleControl;

// A provider with nothing behind it: the handle is what is under test.
class BoardStub : public engine::Behaviour, public gameplay::TubeContext {
  public:
    int Capacity() const override { return 4; }
    float TubeHeight() const override { return 400; }
    float TimeFill() const override { return 0.5f; }
    float TimeMove() const override { return 0.3f; }
    bool IsX3Time() const override { return false; }
    float BoardScale() const override { return 1; }
    engine::NodeId BoardNode() const override { return node(); }
    const std::vector<BottleControl*>& Tubes() const override { return tubes; }
    engine::Color GetColor(int32_t) const override { return {}; }
    const StructLevel& LevelRecord() const override { return level; }
    std::string ChangeLidImage(engine::NodeId) override { return {}; }
    engine::NodeId GetImageWaterFall() override { return {}; }
    void ReleaseWaterFall(engine::NodeId) override {}
    void CreateFinishObject(engine::NodeId, engine::Color) override {}
    void SnapBoardMotion() override {}
    void CallClickFirstBootle() override {}
    int CheckPickUp(BottleControl*) override { return 0; }
    void TryPour(BottleControl*) override {}
    void OnTubeLifted(BottleControl&) override {}
    void OnTubeLowered(BottleControl&) override {}
    void OnTubeFinished(BottleControl&) override {}
    void OnTubeAtRest(BottleControl&) override {}

    std::vector<BottleControl*> tubes;
    StructLevel level;
};

TEST(TubeContextHandle, ReachesTheContextOnlyWhileItsProviderLives) {
    EXPECT_EQ(gameplay::TubeContextHandle().Get(), nullptr);
    engine::Engine e;
    const engine::NodeId n = e.CreateNode("Board");
    auto* board = e.AddBehaviour<BoardStub>(n);
    const gameplay::TubeContextHandle h(board, board->id());
    EXPECT_EQ(h.Get(), board);
    e.Destroy(n);
    e.Step(0.016f);
    EXPECT_EQ(h.Get(), nullptr) << "a view outliving its board must not reach it";
}

class TubeContextOfBoard : public test_support::GameSessionTest {};

TEST_F(TubeContextOfBoard, EveryTubeViewTalksToItsOwnPlayController) {
    StartLevel(test_support::LevelJson({{1, 1, 1, 0}, {1, 0, 0, 0}}));
    gameplay::TubeContext& board = gm();
    ASSERT_EQ(board.Tubes().size(), 2u);
    EXPECT_EQ(&board.Tubes(), &gm().bottleControls);
    EXPECT_EQ(board.Capacity(), gm().count);
    // A tap through the views' own path lifts and pours as the controller decides.
    Run("tap 1\ntap 0\nwait 2");
    EXPECT_TRUE(gm().bottleControls[0]->isFinish);
    EXPECT_TRUE(gm().isWinning) << "the finished tube reported back and the win test ran";
}

}  // namespace
