#pragma once
// What can be proved about a settled board, on plain tube states: won, a
// dead end (no pour the rule allows), or a question for the solver. Only
// what holds for every content the hidden layers may have is ever claimed.
#include <cstdint>
#include <string_view>
#include <vector>

#include "level/struct_level.h"
#include "play/model/undo_history.h"

namespace gameplay {

enum class BoardVerdict {
    Unknown,   // nothing proved (hidden layers, a shorter extra tube, the solver's limit)
    Judging,   // the solver is at work on it
    Winnable,  // the solver found a way to the win
    Won,       // every tube empty or finished
    NoMoves,   // not won and no pour is allowed: a dead end whatever is hidden
    Lost,      // pours remain, but the solver proved that none leads to the win
};

// "unknown", "judging", "winnable", "won", "no moves", "lost".
std::string_view VerdictName(BoardVerdict v);

// A pour the rule allows: out of a tube neither empty nor finished, into
// another tube that is not finished, moving at least one layer (hidden
// markers compare as the board shows them, as play compares them).
bool HasLegalPour(const std::vector<TubeState>& board);

// Won, NoMoves, or Unknown when only a search can tell.
BoardVerdict QuickVerdict(const std::vector<TubeState>& board, int capacity);

// The board as a level record the solver can judge, or none: a hidden layer
// (the rule then pours by what is shown, not by the true colours) or a tube
// shorter than the others (the extra tube) leaves the board to the rule alone.
bool SolverCanJudge(const std::vector<TubeState>& board, int capacity);
StructLevel SolverLevelOf(const std::vector<TubeState>& board);

}  // namespace gameplay
