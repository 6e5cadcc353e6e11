#include "level/pour_rule.h"

#include <gtest/gtest.h>

using level::Tube;

struct PourCase {
    Tube s, t;
    bool hint;
    int amount;
    Tube sAfter, tAfter;
};

TEST(PourRule, MovesAsMuchOfTheTopRunAsFits) {
    const PourCase cases[] = {
        {{1, 2, 2, 0}, {2, 0, 0, 0}, false, 2, {1, 0, 0, 0}, {2, 2, 2, 0}},
        {{1, 2, 2, 2}, {3, 2, 0, 0}, false, 2, {1, 2, 0, 0}, {3, 2, 2, 2}},
        {{1, 2, 2, 0}, {3, 3, 1, 0}, false, 0, {1, 2, 2, 0}, {3, 3, 1, 0}},
        {{1, 1, 0, 0}, {1, 2, 3, 4}, false, 0, {1, 1, 0, 0}, {1, 2, 3, 4}},
        {{5, 5, 5, 0}, {0, 0, 0, 0}, false, 3, {0, 0, 0, 0}, {5, 5, 5, 0}},
        {{5, 5, 5, 0}, {0}, false, 1, {5, 5, 0, 0}, {5}},
        {{1, 2, 2, 0}, {3, 1, 0, 0}, true, 2, {1, 0, 0, 0}, {3, 1, 2, 2}},
        {{100, 100, 4, 4}, {4, 4, 4, 0}, false, 1, {100, 100, 4, 0}, {4, 4, 4, 4}},
    };
    for (const auto& c : cases) {
        Tube s = c.s, t = c.t;
        const int amount = level::PourAmount(s, t, c.hint);
        EXPECT_EQ(amount, c.amount);
        level::ApplyPour(s, t, amount);
        EXPECT_EQ(s, c.sAfter);
        EXPECT_EQ(t, c.tAfter);
    }
}

TEST(PourRule, FinishedNeedsCapacityLayersOfOneColour) {
    EXPECT_TRUE(level::IsFinishedTube({3, 3, 3, 3}, 4));
    EXPECT_FALSE(level::IsFinishedTube({3, 3, 3, 0}, 4));
    EXPECT_FALSE(level::IsFinishedTube({3}, 4));  // a short extra tube never finishes
    EXPECT_TRUE(level::IsWonBoard({{1, 1}, {0, 0}, {2, 2}}, 2));
    EXPECT_FALSE(level::IsWonBoard({{1, 2}, {2, 1}, {0, 0}}, 2));
}

TEST(PourRule, HidingRuleKeepsOnlyTheTopSlot) {
    StructLevel l;
    l.typeLevel = TypeLevel::Hiden;
    l.data = {{{3, 5, 7, 2}}, {{0, 0, 0, 0}}};
    auto board = level::BoardFromLevel(l);
    EXPECT_EQ(board[0], (Tube{100, 100, 100, 2}));
    EXPECT_EQ(board[1], (Tube{0, 0, 0, 0}));
    l.typeLevel = TypeLevel::Time;
    EXPECT_EQ(level::BoardFromLevel(l)[0], (Tube{3, 5, 7, 2}));
}

TEST(PourRule, ReplayRefusesIllegalMovesWithTheReason) {
    std::vector<Tube> b = {{1, 2}, {2, 1}, {0, 0}};
    auto moves = level::ParseMoves("1->3 2->1\n2->3");
    ASSERT_TRUE(moves.ok());
    ASSERT_EQ(moves->size(), 3u);
    for (const auto& m : *moves) ASSERT_TRUE(level::ApplyMove(b, 2, m).ok());
    EXPECT_TRUE(level::IsWonBoard(b, 2));
    // Each refusal says why, and leaves the board as it was.
    struct Case {
        std::vector<Tube> board;
        level::Move move;
        const char* reason;
    };
    const Case cases[] = {
        {b, {1, 2}, "source tube is finished"},
        {b, {0, 9}, "tube number out of range 1..3"},
        {b, {2, 4}, "tube number out of range 1..3"},
        {b, {3, 3}, "source and target are the same tube"},
        {{{0, 0}, {1, 0}, {2, 0}}, {1, 2}, "source tube is empty"},
        {{{1, 0}, {2, 2}, {0, 0}}, {1, 2}, "target tube is finished"},
        {{{1, 0}, {2, 1}, {0, 0}}, {1, 2}, "target tube is full"},
        {{{1, 0}, {2, 0}, {0, 0}}, {1, 2}, "top colours differ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<Tube> board = c.board;
        auto bad = level::ApplyMove(board, 2, c.move);
        ASSERT_FALSE(bad.ok());
        EXPECT_EQ(bad.error(), c.reason);
        EXPECT_EQ(board, c.board);
    }
    auto unparsed = level::ParseMoves("1-3");
    ASSERT_FALSE(unparsed.ok());
    EXPECT_NE(unparsed.error().find("\"1-3\""), std::string::npos) << unparsed.error();
}
