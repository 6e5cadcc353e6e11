#include "play/model/selection.h"

#include <gtest/gtest.h>

namespace {

using gameplay::PickUp;
using gameplay::TapAction;
using gameplay::TubeFlags;

TEST(Selection, CheckPickUpResultCodes) {
    struct Case {
        bool lifted, tappedIsLifted;
        TubeFlags t;
        PickUp expected;
    };
    const Case cases[] = {
        {false, false, {.empty = true}, PickUp::Empty},
        {false, false, {.isFinish = true}, PickUp::Finished},
        {false, false, {.isFilling = true}, PickUp::Receiving},
        {false, false, {}, PickUp::Lift},
        {true, true, {}, PickUp::LiftedLowered},
        {true, false, {.isFinish = true}, PickUp::Finished},
        {true, false, {.empty = true}, PickUp::PourAttempt},
        {true, false, {.isFilling = true}, PickUp::PourAttempt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gameplay::CheckPickUp(c.lifted, c.tappedIsLifted, c.t), c.expected)
            << static_cast<int>(c.expected);
    }
    EXPECT_EQ(static_cast<int>(PickUp::Receiving), -4);
    EXPECT_EQ(static_cast<int>(PickUp::PourAttempt), 2);
}

TEST(Selection, TapActions) {
    struct Case {
        PickUp result;
        TubeFlags t;
        TapAction expected;
    };
    const Case cases[] = {
        {PickUp::Lift, {.isWorking = true}, TapAction::Ignore},  // away for its own pour
        {PickUp::Lift, {}, TapAction::Raise},
        {PickUp::LiftedLowered, {}, TapAction::Lower},
        {PickUp::PourAttempt, {}, TapAction::PourAttempt},
        {PickUp::Finished, {}, TapAction::None},
        {PickUp::PourAttempt, {.isFilling = true}, TapAction::PourAttempt},  // can take more
        {PickUp::LiftedLowered, {.isFilling = true}, TapAction::None},
        {PickUp::PourAttempt, {.isWorking = true, .isFilling = true}, TapAction::PourAttempt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gameplay::ActionFor(c.result, c.t), c.expected);
}

TEST(Selection, PourPlans) {
    struct Case {
        std::vector<int32_t> s, t;
        bool hint;
        int amount;
        int32_t colour;
    };
    const Case cases[] = {
        {{1, 2, 2, 0}, {2, 0, 0, 0}, false, 2, 2}, {{1, 2, 2, 2}, {3, 2, 0, 0}, false, 2, 2},
        {{1, 2, 2, 0}, {3, 3, 1, 0}, false, 0, 0}, {{1, 2, 2, 0}, {2, 2, 2, 2}, false, 0, 0},
        {{5, 5, 5, 0}, {0, 0, 0, 0}, false, 3, 5}, {{5, 5, 5, 0}, {0}, false, 1, 5},
        {{1, 2, 2, 0}, {3, 1, 0, 0}, true, 2, 2},  {{100, 100, 4, 4}, {4, 4, 4, 0}, false, 1, 4},
    };
    for (const Case& c : cases) {
        const auto p = gameplay::PlanPour(c.s, c.t, c.hint);
        EXPECT_EQ(p.amount, c.amount);
        EXPECT_EQ(p.colour, c.colour);
    }
}

}  // namespace
