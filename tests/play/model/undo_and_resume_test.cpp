#include <gtest/gtest.h>

#include "level/pour_rule.h"
#include "play/model/resume_record.h"
#include "play/model/undo_history.h"
#include "support/test_support.h"

namespace {

using gameplay::TubeState;

// A plain board that pours by the game's rule and records undo steps the way
// the play controller does (state of both tubes before the pour).
struct Board {
    std::vector<TubeState> tubes;
    StructUndo history;
    int capacity = 4;

    void Pour(int s, int t) {
        AddUndo(history, s, tubes[s], t, tubes[t]);
        const int amount = level::PourAmount(tubes[s].idWater, tubes[t].idWater);
        ASSERT_GT(amount, 0);
        level::ApplyPour(tubes[s].idWater, tubes[t].idWater, amount);
        tubes[t].isFinish = level::IsFinishedTube(tubes[t].idWater, capacity);
    }
};

Board MakeBoard(std::vector<std::vector<int32_t>> lists) {
    Board b;
    for (auto& l : lists)
        b.tubes.push_back({l, false});
    return b;
}

TEST(StructUndo, WritesTheStoredKeysInOrder) {
    Board b = MakeBoard({{1, 2, 2, 0}, {3, 3, 3, 3}, {2, 0, 0, 0}});
    b.Pour(0, 2);
    EXPECT_EQ(base::WriteRecord(b.history),
              R"({"ListUndo":[{"Bottle1":{"Index":0,"IdWater":[1,2,2,0],"IsFinish":false},)"
              R"("Bottle2":{"Index":2,"IdWater":[2,0,0,0],"IsFinish":false}}]})");
    auto back = base::ParseRecord<StructUndo>(base::WriteRecord(b.history));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, b.history);
}

TEST(StructUndo, ReadsLikeEveryRecord) {
    auto r = base::ParseRecord<StructUndo>(
        R"({"ListUndo":[{"Bottle2":{"Index":1,"Extra":5}}],"Later":true})");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->listUndo.size(), 1u);
    EXPECT_EQ(r->listUndo[0].bottle1, StructItemUndo{});
    EXPECT_EQ(r->listUndo[0].bottle2.index, 1);
    EXPECT_FALSE(base::ParseRecord<StructUndo>(R"({"ListUndo":[{"Bottle1":{"Index":"x"}}]})").ok());
}

TEST(UndoHistory, TakesStepsBackInReverseOrder) {
    Board b = MakeBoard({{1, 2, 2, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}});
    const auto start = b.tubes;
    b.Pour(0, 2);  // 2,2 onto 2
    b.Pour(1, 3);  // 1,1 into empty
    b.Pour(0, 3);  // 1 onto 1,1
    ASSERT_EQ(b.history.listUndo.size(), 3u);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(gameplay::UndoOnBoard(b.history, b.tubes).ok());
    EXPECT_EQ(b.tubes, start);
    EXPECT_TRUE(b.history.listUndo.empty());
    auto empty = gameplay::UndoOnBoard(b.history, b.tubes);
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(b.tubes, start);
}

TEST(UndoHistory, UndoOfAFinishingPourUnfinishesTheTarget) {
    Board b = MakeBoard({{1, 2, 2, 0}, {2, 2, 0, 0}});
    b.Pour(0, 1);
    ASSERT_TRUE(b.tubes[1].isFinish);
    ASSERT_TRUE(gameplay::UndoOnBoard(b.history, b.tubes).ok());
    EXPECT_EQ(b.tubes[1], (TubeState{{2, 2, 0, 0}, false}));
    EXPECT_EQ(b.tubes[0], (TubeState{{1, 2, 2, 0}, false}));
}

TEST(UndoHistory, UndoAfterARevealHidesTheSlotAgain) {
    // Hiden level: the source showed [100,100,100,2]; after pouring its 2 the
    // highest hidden layer was revealed to 5. Undo restores the marker.
    Board b = MakeBoard({{100, 100, 100, 2}, {0, 0, 0, 0}});
    b.Pour(0, 1);
    b.tubes[0].idWater[2] = 5;  // the reveal
    ASSERT_TRUE(gameplay::UndoOnBoard(b.history, b.tubes).ok());
    EXPECT_EQ(b.tubes[0].idWater, (std::vector<int32_t>{100, 100, 100, 2}));
    EXPECT_EQ(b.tubes[1].idWater, (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(UndoHistory, GrownExtraTubeKeepsItsNewSlot) {
    Board b = MakeBoard({{1, 2, 0, 0}, {0}});
    b.Pour(0, 1);
    b.tubes[1].idWater.push_back(0);  // the extra tube grew to 2 slots
    ASSERT_TRUE(gameplay::UndoOnBoard(b.history, b.tubes).ok());
    EXPECT_EQ(b.tubes[1].idWater, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(b.tubes[0].idWater, (std::vector<int32_t>{1, 2, 0, 0}));
}

TEST(UndoHistory, StepNamingAMissingTubeChangesNothing) {
    Board b = MakeBoard({{1, 0}, {0, 0}});
    StructItemUndoinArray bad;
    bad.bottle1 = {0, {0, 0}, false};
    bad.bottle2 = {7, {1, 1}, true};
    b.history.listUndo.push_back(bad);
    const auto before = b.tubes;
    EXPECT_FALSE(gameplay::UndoOnBoard(b.history, b.tubes).ok());
    EXPECT_EQ(b.tubes, before);
    EXPECT_EQ(b.history.listUndo.size(), 1u);
}

class ResumeRecordTest : public test_support::MemorySettingsFixture {};

TEST_F(ResumeRecordTest, WritesTheBoardAsCompactJson) {
    StructUndo history;
    gameplay::AddUndo(history, 0, {{4, 4, 2, 0}, false}, 2, {{2, 0, 0, 0}, false});
    auto record = gameplay::BuildResumeRecord(TypeLevel::Time, 300,
                                              {{4, 4, 0, 0}, {1, 1, 1, 1}, {2, 2, 0, 0}, {0}},
                                              history, TypeGameplay::normal);
    const std::string expected =
        R"({"structUndo":{"ListUndo":[{"Bottle1":{"Index":0,"IdWater":[4,4,2,0],"IsFinish":false},)"
        R"("Bottle2":{"Index":2,"IdWater":[2,0,0,0],"IsFinish":false}}]},)"
        R"("structLevel":{"typeLevel":4,"valueMode":300.0,"no":0,"sortStick":[],)"
        R"("data":[{"stick":[4,4,0,0]},{"stick":[1,1,1,1]},{"stick":[2,2,0,0]},{"stick":[0]}],)"
        R"("nodesGenerated":0,"optimalMoves":0,"step":null},"typeGameplay":0})";
    EXPECT_EQ(gameplay::WriteResumeRecord(record), expected);

    gameplay::StoreResumeRecord(record);
    EXPECT_EQ(settings().GetString("currentLevel", ""), expected);
    auto loaded = gameplay::LoadResumeRecord();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ((*loaded)->structUndo, history);
    EXPECT_EQ(gameplay::BoardFromResume(**loaded),
              (std::vector<std::vector<int32_t>>{{4, 4, 0, 0}, {1, 1, 1, 1}, {2, 2, 0, 0}, {0}}));
}

TEST_F(ResumeRecordTest, RebuildOfAHiddenLevelKeepsRevealedLayers) {
    // Slot 2 was revealed (5); the hiding rule must not run again on the record.
    auto record = gameplay::BuildResumeRecord(TypeLevel::Hiden, 0, {{100, 100, 5, 0}, {2, 0, 0, 0}},
                                              {}, TypeGameplay::normal);
    gameplay::StoreResumeRecord(record);
    auto loaded = gameplay::LoadResumeRecord();
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    EXPECT_EQ(gameplay::BoardFromResume(**loaded),
              (std::vector<std::vector<int32_t>>{{100, 100, 5, 0}, {2, 0, 0, 0}}));
}

TEST_F(ResumeRecordTest, EmptyAbsentAndBadRecords) {
    struct Case {
        std::optional<std::string> stored;
        bool ok;
        bool present;
    };
    for (const Case& c :
         {Case{std::nullopt, true, false}, Case{"", true, false}, Case{"{oops", false, false},
          Case{R"({"structLevel":{"data":[]}})", false, false}}) {
        settings().DeleteAll();
        if (c.stored)
            settings().SetString("currentLevel", *c.stored);
        auto r = gameplay::LoadResumeRecord();
        EXPECT_EQ(r.ok(), c.ok) << c.stored.value_or("<absent>");
        if (r.ok()) {
            EXPECT_EQ(r->has_value(), c.present);
        }
    }
    gameplay::ClearResumeRecord();
    EXPECT_TRUE(settings().HasKey("currentLevel", core::ValueType::String));
    EXPECT_EQ(settings().GetString("currentLevel", "x"), "");
}

}  // namespace
