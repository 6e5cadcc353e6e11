#include "play/model/pour_steps.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "level/pour_rule.h"

namespace {

using Tube = std::vector<int32_t>;

StructLevel HiddenLevel() {
    StructLevel l;
    l.typeLevel = TypeLevel::Hiden;
    l.data = {{{3, 5, 7, 2}}, {{0, 0, 0, 0}}, {{6, 6, 4, 4}}, {{0, 0, 0, 0}}};
    return l;
}

TEST(PourSteps, AnimatedPourWritesLikeTheInstantOne) {
    struct Case {
        Tube s, t;
    };
    for (const Case& c : {Case{{1, 2, 2, 0}, {2, 0, 0, 0}}, Case{{1, 2, 2, 2}, {3, 2, 0, 0}},
                          Case{{5, 5, 5, 0}, {0, 0, 0, 0}}, Case{{5, 5, 5, 0}, {0}}}) {
        Tube s = c.s, t = c.t, instantS = c.s, instantT = c.t;
        const int amount = level::PourAmount(s, t);
        ASSERT_GT(amount, 0);
        level::ApplyPour(instantS, instantT, amount);
        EXPECT_EQ(gameplay::ReserveSlots(t, level::TopColor(s), amount), amount);
        EXPECT_EQ(gameplay::ClearTopLayers(s, amount), amount);
        EXPECT_EQ(s, instantS);
        EXPECT_EQ(t, instantT);
    }
}

TEST(PourSteps, RevealsTheHighestHiddenLayerOnly) {
    const StructLevel level = HiddenLevel();
    auto board = level::BoardFromLevel(level);
    ASSERT_EQ(board[0], (Tube{100, 100, 100, 2}));

    // [100,100,100,2] pours its 2 into an empty tube: slot 2 shows its true 7.
    const int amount = level::PourAmount(board[0], board[1]);
    gameplay::ReserveSlots(board[1], level::TopColor(board[0]), amount);
    gameplay::ClearTopLayers(board[0], amount);
    EXPECT_EQ(gameplay::RevealHighestHidden(board[0], 0, level), 2);
    EXPECT_EQ(board[0], (Tube{100, 100, 7, 0}));

    // [100,100,4,4] pours one layer: the layer below the remaining 4 is revealed.
    Tube s{100, 100, 4, 4};
    gameplay::ClearTopLayers(s, 1);
    EXPECT_EQ(gameplay::RevealHighestHidden(s, 2, level), 1);
    EXPECT_EQ(s, (Tube{100, 6, 4, 0}));

    Tube plain{1, 2, 0, 0};
    EXPECT_EQ(gameplay::RevealHighestHidden(plain, 0, level), -1);
    EXPECT_EQ(plain, (Tube{1, 2, 0, 0}));
}

TEST(PourSteps, MissingTrueColourKeepsTheMarker) {
    const StructLevel level = HiddenLevel();
    Tube extra{100, 0};  // a tube the level record does not have
    base::log::StartCapture();
    EXPECT_EQ(gameplay::RevealHighestHidden(extra, 9, level), -1);
    EXPECT_FALSE(base::log::StopCapture().empty());
    EXPECT_EQ(extra, (Tube{100, 0}));
    EXPECT_EQ(gameplay::GetIdHidden(level, 2, 1), 6);
}

}  // namespace
