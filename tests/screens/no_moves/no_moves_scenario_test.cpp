// The dead-end prompt through the real game headless: level 300's dead end
// after 4->13 and 5->14, its Undo back to the last winnable board, Restart
// and Close; a line the solver proves lost on level 24 and its quiet note;
// a whole winning line on which nothing is ever said; and the worker thread
// of the windowed game.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/button.h"
#include "play/board/bottle_control.h"
#include "screens/no_moves/no_moves_prompt.h"
#include "support/game_session.h"

namespace {

using gameplay::BoardVerdict;

class NoMoves : public test_support::GameSessionTest {
  protected:
    void Start(int levelNo, gameplay::DeadEndMode mode = gameplay::DeadEndMode::Auto) {
        auto lv = level::LoadPackedLevel(levelNo);
        ASSERT_TRUE(lv.ok()) << lv.error();
        level = *lv;
        gameplay::GameSceneDef def;
        def.startLevel = level;
        def.deadEnd.mode = mode;
        Boot(std::move(def));
        prompt = session->engine().FindObjectOfType<gameplay::NoMovesPrompt>();
        ASSERT_NE(prompt, nullptr);
    }
    // The level's tubes after `moves` (tubes from 1), by the pour rule.
    std::vector<level::Tube> After(const std::vector<level::Move>& moves) const {
        std::vector<level::Tube> b = level::TubesOf(level);
        for (const level::Move& m : moves)
            EXPECT_TRUE(level::ApplyMove(b, level::CapacityOf(level), m).ok());
        return b;
    }
    // Pours as the player makes them: a tap on each tube, then time to settle.
    void Pour(int from, int to) {
        Run("tap " + std::to_string(from - 1) + "\ntap " + std::to_string(to - 1) + "\nwait 2");
    }
    std::vector<level::Tube> Board() {
        std::vector<level::Tube> b;
        for (const gameplay::BottleControl* t : gm().bottleControls)
            b.push_back(t->idWater);
        return b;
    }
    // The `ui` line's entry for a node.
    base::Json Widget(const std::string& name) {
        const auto dumps = Run("ui");
        for (const base::Json& w : dumps.at(0)["widgets"]) {
            if (w["name"] == name)
                return w;
        }
        ADD_FAILURE() << name << " is not in the ui dump";
        return {};
    }
    bool Shown(const std::string& name) { return Widget(name)["active"].get<bool>(); }
    static int Int(const char* key, int def) { return core::Settings().GetInt(key, def); }

    StructLevel level;
    gameplay::NoMovesPrompt* prompt = nullptr;
};

TEST_F(NoMoves, Level300AfterTwoPoursIsADeadEndAndUndoGoesBackToTheWinnableBoard) {
    Start(300);
    Pour(4, 13);
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Winnable);
    EXPECT_FALSE(Shown("NoMovesPopup"));
    Pour(5, 14);
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::NoMoves);
    EXPECT_TRUE(Shown("NoMovesPopup"));
    EXPECT_EQ(Widget("txtNoMoves")["text"], "No more moves");
    EXPECT_TRUE(Widget("btnUndoNoMoves")["interactable"].get<bool>());
    EXPECT_FALSE(Shown("txtNoteLost")) << "a dead end is the popup's, not the note's";

    const int undos = Int("amount_undo", 5);
    Run("press btnUndoNoMoves\nwait 1");
    EXPECT_EQ(lastErr, "");
    EXPECT_EQ(gm().structUndo.listUndo.size(), 1u);
    EXPECT_EQ(Board(), After({{4, 13}}));
    EXPECT_FALSE(Shown("NoMovesPopup"));
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Winnable) << "known, not searched again";
    EXPECT_EQ(Int("amount_undo", 5), undos) << "the rescue costs no undo booster";
    EXPECT_EQ(Int("is_use_item", 0), 1) << "an undo all the same for the level's badge";

    // The same dead end again is news again.
    Pour(5, 14);
    EXPECT_TRUE(Shown("NoMovesPopup"));
}

TEST_F(NoMoves, RestartFromThePromptStartsTheLevelAgain) {
    Start(300);
    Pour(4, 13);
    Pour(5, 14);
    ASSERT_TRUE(prompt->popupShown());
    Run("press btnRestartNoMoves\nwait 1");
    EXPECT_EQ(lastErr, "");
    EXPECT_TRUE(gm().structUndo.listUndo.empty());
    EXPECT_EQ(Board(), level::TubesOf(level));
    EXPECT_FALSE(Shown("NoMovesPopup"));
    EXPECT_EQ(prompt->watch().pours(), 0);
}

TEST_F(NoMoves, CloseLeavesTheDeadEndAndDoesNotAskAgainForIt) {
    Start(300);
    Pour(4, 13);
    Pour(5, 14);
    const std::vector<level::Tube> board = Board();
    Run("press btnCloseNoMoves\nwait 3");
    EXPECT_FALSE(Shown("NoMovesPopup"));
    EXPECT_EQ(Board(), board);
    EXPECT_FALSE(gm().IsBlocking()) << "the HUD takes taps again (the boosters may help)";
    // A plain undo and the same pour again: a new judgement, a new prompt.
    Run("undo\nwait 1");
    Pour(5, 14);
    EXPECT_TRUE(Shown("NoMovesPopup"));
    // The back key closes it as the close button does.
    Run("key Escape\nwait 1");
    EXPECT_FALSE(Shown("NoMovesPopup"));
    EXPECT_EQ(Board(), board);
}

TEST_F(NoMoves, ALostLineGetsTheQuietNoteOnceAndUndoRewindsPastIt) {
    // Level 24: after these four pours pours remain, but none wins.
    Start(24);
    for (auto [from, to] : {std::pair{6, 8}, {7, 9}, {4, 7}})
        Pour(from, to);
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Winnable);
    Pour(5, 7);
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Lost);
    EXPECT_TRUE(Shown("txtNoteLost"));
    EXPECT_EQ(Widget("txtNoteLost")["text"], "This board can no longer be won");
    EXPECT_FALSE(Shown("NoMovesPopup")) << "quiet: the board stays playable";

    // Playing on along the lost line: still lost, the note stays.
    Pour(2, 5);
    EXPECT_EQ(gm().structUndo.listUndo.size(), 5u);
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Lost);
    EXPECT_TRUE(Shown("txtNoteLost"));
    Run("press btnUndoNoteLost\nwait 1");
    EXPECT_EQ(lastErr, "");
    EXPECT_EQ(gm().structUndo.listUndo.size(), 3u) << "two steps back, to the last winnable board";
    EXPECT_EQ(Board(), After({{6, 8}, {7, 9}, {4, 7}}));
    EXPECT_FALSE(Shown("txtNoteLost"));

    // Closed, the note does not come back on the same lost line...
    Pour(5, 7);
    ASSERT_TRUE(Shown("txtNoteLost"));
    Run("press btnCloseNoteLost\nwait 0.5");
    EXPECT_FALSE(Shown("txtNoteLost"));
    Pour(2, 5);
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Lost);
    EXPECT_FALSE(Shown("txtNoteLost"));
    // ...but after a way back to a winnable board, a new loss is told again.
    Run("undo\nwait 1\nundo\nwait 1");
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Winnable);
    Pour(5, 7);
    EXPECT_TRUE(Shown("txtNoteLost"));
    Run("press btnRestartNoteLost\nwait 1");
    EXPECT_TRUE(gm().structUndo.listUndo.empty());
    EXPECT_FALSE(Shown("txtNoteLost"));
}

// The level's own optimal answer, pour by pour, frame by frame: every board
// on the way is judged winnable, nothing is ever shown, and no frame's
// slice goes past its bound.
TEST_F(NoMoves, AWinningLineIsNeverCalledLostAndNoSliceOverrunsItsFrame) {
    Start(300);
    auto moves = level::ParseMoves(level.step.value_or(""));
    ASSERT_TRUE(moves.ok());
    ASSERT_EQ(moves->size(), 39u);
    gameplay::DeadEndWatch& w = prompt->watch();
    int judged = 0;
    for (const level::Move& m : *moves) {
        Run("tap " + std::to_string(m.from - 1) + "\ntap " + std::to_string(m.to - 1));
        for (int frame = 0; frame < 150; ++frame) {
            session->engine().Step(gameplay::HeadlessSession::kFrame);
            ASSERT_LE(w.lastSliceWork(), w.MostSliceWork());
            ASSERT_FALSE(prompt->popupShown());
            ASSERT_FALSE(prompt->noteShown());
        }
        if (gm().isWinning)
            break;
        EXPECT_EQ(w.verdict(), BoardVerdict::Winnable) << "after " << m.from << "->" << m.to;
        ++judged;
    }
    EXPECT_EQ(judged, 38);
    EXPECT_TRUE(gm().isWinning);
}

// The windowed game's way: the search on a worker, its answer through the
// dispatcher. Frames here take real time, as on a screen, so answers come
// between the pours.
TEST_F(NoMoves, OnTheWorkerTheLossIsToldThroughTheDispatcher) {
    Start(24, gameplay::DeadEndMode::Worker);
    ASSERT_EQ(prompt->watch().mode(), gameplay::DeadEndMode::Worker);
    const auto settle = [this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (prompt->watch().judging() && std::chrono::steady_clock::now() < until) {
            session->engine().Step(gameplay::HeadlessSession::kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Run("wait 0.1");
    };
    for (auto [from, to] : {std::pair{6, 8}, {7, 9}, {4, 7}}) {
        Pour(from, to);
        settle();
        EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Winnable);
    }
    Pour(5, 7);
    settle();
    EXPECT_EQ(prompt->watch().verdict(), BoardVerdict::Lost);
    EXPECT_TRUE(prompt->noteShown());
    EXPECT_EQ(prompt->watch().lastWinnable(), 3);
}

}  // namespace
