#include "play/model/board_verdict.h"

#include "level/pour_rule.h"

namespace gameplay {

std::string_view VerdictName(BoardVerdict v) {
    switch (v) {
        case BoardVerdict::Unknown:
            return "unknown";
        case BoardVerdict::Judging:
            return "judging";
        case BoardVerdict::Winnable:
            return "winnable";
        case BoardVerdict::Won:
            return "won";
        case BoardVerdict::NoMoves:
            return "no moves";
        case BoardVerdict::Lost:
            return "lost";
    }
    return "unknown";
}

bool HasLegalPour(const std::vector<TubeState>& board) {
    for (size_t s = 0; s < board.size(); ++s) {
        if (board[s].isFinish || level::IsEmptyTube(board[s].idWater))
            continue;
        for (size_t t = 0; t < board.size(); ++t) {
            if (t != s && !board[t].isFinish &&
                level::PourAmount(board[s].idWater, board[t].idWater) > 0)
                return true;
        }
    }
    return false;
}

BoardVerdict QuickVerdict(const std::vector<TubeState>& board, int capacity) {
    bool won = true;
    for (const TubeState& t : board)
        won = won && (level::IsEmptyTube(t.idWater) || t.isFinish ||
                      level::IsFinishedTube(t.idWater, capacity));
    if (won)
        return BoardVerdict::Won;
    return HasLegalPour(board) ? BoardVerdict::Unknown : BoardVerdict::NoMoves;
}

bool SolverCanJudge(const std::vector<TubeState>& board, int capacity) {
    if (board.empty() || capacity <= 0)
        return false;
    for (const TubeState& t : board) {
        if (static_cast<int>(t.idWater.size()) != capacity)
            return false;
        for (int32_t id : t.idWater) {
            if (id == kHiddenLayer)
                return false;
        }
    }
    return true;
}

StructLevel SolverLevelOf(const std::vector<TubeState>& board) {
    StructLevel level;
    level.data.reserve(board.size());
    for (const TubeState& t : board)
        level.data.push_back({t.idWater});
    return level;
}

}  // namespace gameplay
