// The dead-end watch on plain boards: what the rule proves at once, the
// solver's verdicts checked against an independent search over play's own
// pour rule on boards of the shipped pack, verdicts kept along the history,
// the worker's answers through the dispatcher, and the work of one slice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "core/main_thread_dispatcher.h"
#include "engine/engine.h"
#include "level/pour_rule.h"
#include "play/model/board_verdict.h"
#include "play/model/pour_steps.h"
#include "play/session/dead_end_watch.h"
#include "solver/game_solver.h"

namespace {

using gameplay::BoardVerdict;
using gameplay::DeadEndMode;
using gameplay::DeadEndWatch;
using gameplay::TubeState;
using level::Tube;

std::vector<TubeState> Board(const std::vector<Tube>& tubes, int capacity) {
    std::vector<TubeState> b;
    for (const Tube& t : tubes)
        b.push_back({t, level::IsFinishedTube(t, capacity)});
    return b;
}

// Every pour play allows on tubes at rest, numbered from 1.
std::vector<level::Move> LegalMoves(const std::vector<Tube>& tubes, int capacity) {
    std::vector<level::Move> out;
    for (int s = 1; s <= static_cast<int>(tubes.size()); ++s) {
        for (int t = 1; t <= static_cast<int>(tubes.size()); ++t) {
            std::vector<Tube> copy = tubes;
            if (s != t && level::ApplyMove(copy, capacity, {s, t}))
                out.push_back({s, t});
        }
    }
    return out;
}

// Whether any sequence of play's pours wins, by a plain search over boards
// with their tubes sorted; none when it would pass `cap` boards.
std::optional<bool> WinReachable(const std::vector<Tube>& start, int capacity, size_t cap) {
    std::set<std::vector<Tube>> seen;
    std::deque<std::vector<Tube>> open{start};
    while (!open.empty()) {
        std::vector<Tube> b = std::move(open.front());
        open.pop_front();
        if (level::IsWonBoard(b, capacity))
            return true;
        std::vector<Tube> key = b;
        std::sort(key.begin(), key.end());
        if (!seen.insert(key).second)
            continue;
        if (seen.size() > cap)
            return std::nullopt;
        for (const level::Move& m : LegalMoves(b, capacity)) {
            std::vector<Tube> next = b;
            (void)level::ApplyMove(next, capacity, m);
            open.push_back(std::move(next));
        }
    }
    return false;
}

gameplay::DeadEndWatchDef Sliced(int32_t maxNodes = 1000000) {
    gameplay::DeadEndWatchDef def;
    def.mode = DeadEndMode::Sliced;
    def.maxNodes = maxNodes;
    return def;
}

// Steps the sliced watch until its board is judged; every slice within its bound.
void Settle(DeadEndWatch& w) {
    for (int i = 0; w.judging(); ++i) {
        ASSERT_LT(i, 100000) << "the judgement never ends";
        w.Step();
        ASSERT_LE(w.lastSliceWork(), w.MostSliceWork()) << "a slice did more than a frame may";
    }
}

}  // namespace

TEST(BoardVerdict, TheRuleAloneProvesWinsAndDeadEnds) {
    struct Case {
        const char* name;
        std::vector<TubeState> board;
        BoardVerdict quick;
        bool solverCanJudge;
    };
    const Case cases[] = {
        {"won", {{{1, 1, 1}, true}, {{0, 0, 0}, false}}, BoardVerdict::Won, true},
        {"tops differ, no room anywhere",
         {{{1, 2, 1}, false}, {{2, 1, 2}, false}},
         BoardVerdict::NoMoves,
         true},
        {"an empty tube takes any top",
         {{{1, 2, 1}, false}, {{2, 1, 2}, false}, {{0, 0, 0}, false}},
         BoardVerdict::Unknown,
         true},
        {"a finished tube is neither source nor target",
         {{{1, 1, 1}, true}, {{2, 1, 2}, false}, {{2, 2, 1}, false}, {{1, 0, 0}, false}},
         BoardVerdict::Unknown,  // 3 -> 4 still pours
         true},
        {"only a finished tube could pour",
         {{{1, 1, 1}, true}, {{2, 3, 2}, false}, {{3, 2, 3}, false}, {{0, 0, 0}, false}},
         BoardVerdict::Unknown,  // the mixed tubes pour into the empty one
         true},
        {"hidden layers below matching tops",
         {{{100, 100, 2}, false}, {{100, 2, 0}, false}},
         BoardVerdict::Unknown,
         false},
        {"hidden layers under a dead end",
         {{{100, 100, 2}, false}, {{100, 100, 1}, false}},
         BoardVerdict::NoMoves,
         false},
        {"the shorter extra tube",
         {{{1, 2, 1}, false}, {{2, 1, 2}, false}, {{0}, false}},
         BoardVerdict::Unknown,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gameplay::QuickVerdict(c.board, 3), c.quick);
        EXPECT_EQ(gameplay::SolverCanJudge(c.board, 3), c.solverCanJudge);
    }
}

// Random play on levels across the pack; at every settled board the watch's
// verdict is checked without the solver: a dead end has no pour, a loss has
// pours but no way to the win, a winnable board replays the solver's answer
// to a win. Boards with hidden layers are never called lost or winnable.
TEST(DeadEndWatch, VerdictsOnRandomPlayOfThePackHoldByThePlayRule) {
    std::mt19937 rng(2024);
    std::map<BoardVerdict, int> seen;
    int lossesChecked = 0;
    DeadEndWatch watch(Sliced());
    solver::GameSolverDef answerDef;
    answerDef.writeLog = false;
    answerDef.seed = 3;
    solver::GameSolver answers(answerDef);
    std::vector<int> levels;
    for (int no = 3; no <= 1900; no += 73)
        levels.push_back(no);
    for (int no : {300, 1612})  // 14-tube levels
        levels.push_back(no);
    for (int no : levels) {
        auto lv = level::LoadPackedLevel(no);
        ASSERT_TRUE(lv.ok()) << lv.error();
        const int capacity = level::CapacityOf(*lv);
        const bool hidden = lv->typeLevel == TypeLevel::Hiden;
        std::vector<Tube> truth = level::TubesOf(*lv);  // true colours
        std::vector<Tube> shown = level::BoardFromLevel(*lv);
        for (int pours = 0;; ++pours) {
            SCOPED_TRACE("level " + std::to_string(no) + " after " + std::to_string(pours) +
                         " pours");
            watch.Observe(Board(shown, capacity), pours, capacity);
            Settle(watch);
            const BoardVerdict v = watch.verdict();
            ++seen[v];
            const std::vector<level::Move> legal = LegalMoves(shown, capacity);
            EXPECT_EQ(v == BoardVerdict::Won, level::IsWonBoard(shown, capacity));
            EXPECT_EQ(v == BoardVerdict::NoMoves,
                      legal.empty() && !level::IsWonBoard(shown, capacity));
            if (hidden && shown != truth) {
                EXPECT_NE(v, BoardVerdict::Lost);
                EXPECT_NE(v, BoardVerdict::Winnable);
            }
            if (v == BoardVerdict::Lost) {
                EXPECT_FALSE(legal.empty());
                if (auto reachable = WinReachable(shown, capacity, 200000)) {
                    EXPECT_FALSE(*reachable) << "a winnable board called lost";
                    ++lossesChecked;
                }
            }
            // The answer is replayed for some of them: a second search costs as much again.
            if (v == BoardVerdict::Winnable && seen[v] % 4 == 1) {
                StructLevel l = gameplay::SolverLevelOf(Board(shown, capacity));
                const solver::SolveResult r = answers.Init(l);
                auto moves = level::ParseMoves(r.step);
                ASSERT_TRUE(moves.ok());
                std::vector<Tube> replay = shown;
                for (const level::Move& m : *moves)
                    ASSERT_TRUE(level::ApplyMove(replay, capacity, m).ok());
                EXPECT_TRUE(level::IsWonBoard(replay, capacity));
            }
            if (legal.empty() || pours >= 40)
                break;
            // A pour by the rule on the board as shown; the source reveals its next layer.
            const level::Move m = legal[rng() % legal.size()];
            const int amount = level::PourAmount(shown[m.from - 1], shown[m.to - 1]);
            level::ApplyPour(shown[m.from - 1], shown[m.to - 1], amount);
            level::ApplyPour(truth[m.from - 1], truth[m.to - 1], amount);
            gameplay::RevealHighestHidden(shown[m.from - 1], m.from - 1, *lv);
        }
    }
    EXPECT_GT(seen[BoardVerdict::Winnable], 40);
    EXPECT_GT(seen[BoardVerdict::Lost], 40);
    EXPECT_GT(seen[BoardVerdict::NoMoves], 5);
    EXPECT_GT(lossesChecked, 40);
}

TEST(DeadEndWatch, ASearchPastItsLimitSaysNothing) {
    auto lv = level::LoadPackedLevel(1612);
    ASSERT_TRUE(lv.ok());
    DeadEndWatch watch(Sliced(50));
    watch.Observe(Board(level::TubesOf(*lv), 4), 0, 4);
    Settle(watch);
    EXPECT_EQ(watch.verdict(), BoardVerdict::Unknown);
    EXPECT_FALSE(watch.lastWinnable().has_value());
}

// Level 300 (14 tubes): winnable after 4->13, a dead end after 5->14 as
// well; 4->13 then 12->14 leaves pours, and whether they win is the solver's.
class WatchLine : public ::testing::Test {
  protected:
    void SetUp() override {
        auto lv = level::LoadPackedLevel(300);
        ASSERT_TRUE(lv.ok());
        start = level::TubesOf(*lv);
        capacity = level::CapacityOf(*lv);
        afterOne = start;
        ASSERT_TRUE(level::ApplyMove(afterOne, capacity, {4, 13}).ok());
        deadEnd = afterOne;
        ASSERT_TRUE(level::ApplyMove(deadEnd, capacity, {5, 14}).ok());
    }
    std::vector<TubeState> B(const std::vector<Tube>& t) const { return Board(t, capacity); }
    std::vector<Tube> start, afterOne, deadEnd;
    int capacity = 0;
};

TEST_F(WatchLine, KeepsVerdictsAlongTheHistoryAndJudgesABoardOnce) {
    DeadEndWatch watch(Sliced());
    watch.Observe(B(start), 0, capacity);
    Settle(watch);
    watch.Observe(B(afterOne), 1, capacity);
    EXPECT_TRUE(watch.judging());
    Settle(watch);
    EXPECT_EQ(watch.verdict(), BoardVerdict::Winnable);
    watch.Observe(B(deadEnd), 2, capacity);
    EXPECT_EQ(watch.verdict(), BoardVerdict::NoMoves) << "no search needed";
    EXPECT_FALSE(watch.judging());
    EXPECT_EQ(watch.lastWinnable(), 1);

    // Back one step (an undo): the same board keeps its verdict without a search.
    watch.Observe(B(afterOne), 1, capacity);
    EXPECT_EQ(watch.verdict(), BoardVerdict::Winnable);
    EXPECT_FALSE(watch.judging());
    watch.Step();
    EXPECT_EQ(watch.lastSliceWork(), 0);

    // Another line from step 1: the dead end of the old line is gone.
    std::vector<Tube> other = afterOne;
    ASSERT_TRUE(level::ApplyMove(other, capacity, {12, 14}).ok());
    watch.Observe(B(other), 2, capacity);
    Settle(watch);
    EXPECT_NE(watch.verdict(), BoardVerdict::NoMoves);
    watch.Observe(B(start), 0, capacity);
    EXPECT_EQ(watch.lastWinnable(), 0);
    watch.Reset();
    EXPECT_EQ(watch.verdict(), BoardVerdict::Unknown);
    EXPECT_FALSE(watch.lastWinnable().has_value());
}

TEST_F(WatchLine, TheWorkerAnswersThroughTheDispatcherOnlyForTheBoardStillShown) {
    core::MainThreadDispatcher dispatcher;
    dispatcher.SetReady(true);
    engine::Engine scene(engine::EngineDef{.loadAssets = false});
    gameplay::DeadEndWatchDef def;
    def.mode = DeadEndMode::Worker;
    def.dispatcher = &dispatcher;
    def.owner = scene.OwnerOf(scene.CreateNode("prompt"));
    DeadEndWatch watch(def);
    const auto pumpUntilJudged = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (watch.judging() && std::chrono::steady_clock::now() < until) {
            dispatcher.Update(0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    // The start goes to the worker; the player pours on before its answer.
    watch.Observe(B(start), 0, capacity);
    EXPECT_TRUE(watch.judging());
    watch.Observe(B(afterOne), 1, capacity);
    pumpUntilJudged();
    EXPECT_EQ(watch.verdict(), BoardVerdict::Winnable);
    // Every answer still queued lands now; none is about the board shown.
    for (int i = 0; i < 50; ++i) {
        dispatcher.Update(0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(watch.verdict(), BoardVerdict::Winnable);
    EXPECT_EQ(watch.lastWinnable(), 1);

    // The start, left while judged, is judged again when the player comes back to it.
    watch.Observe(B(start), 0, capacity);
    EXPECT_TRUE(watch.judging());
    pumpUntilJudged();
    EXPECT_EQ(watch.verdict(), BoardVerdict::Winnable);

    // A watch that goes with its owner in the middle of a search stops its
    // worker; its answer, if queued, is dropped with the owner.
    const engine::NodeId lateOwner = scene.CreateNode("late prompt");
    def.owner = scene.OwnerOf(lateOwner);
    auto late = std::make_unique<DeadEndWatch>(def);
    late->Observe(B(start), 0, capacity);
    scene.Destroy(lateOwner);
    late.reset();
    for (int i = 0; i < 20; ++i)
        dispatcher.Update(0.016);
}
