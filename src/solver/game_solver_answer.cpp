// The end of a search: which answer it gives, and the walk back from the
// first solved position to the moves by tube number.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "solver/detail/solver_impl.h"

namespace solver {

using detail::Answer;
using detail::kNoParent;
using detail::PackedVial;

namespace {

constexpr const char* kAborted = "Computation aborted!";
constexpr const char* kNoSolution = "No solution. Undo moves or create a new puzzle.";
constexpr const char* kAlreadySolved = "Puzzle already solved!";

}  // namespace

std::string GameSolver::OptimalSolutionMulti(int32_t nblock, int32_t y0) {
    Impl& m = *impl_;
    const int n = nblock - NCOLORS;
    if (stop) {
        m.answer = Answer::Aborted;
        return kAborted;
    }
    if (n < 0 || n >= m.store.rows() || m.store.CellSize(n, y0) == 0) {
        m.answer = Answer::NoSolution;
        return kNoSolution;
    }
    if (n == 0) {
        m.answer = Answer::AlreadySolved;
        return kAlreadySolved;
    }
    if (!def_.walkBack) {
        // Every move lands one cell on, a merge along x and any other along
        // y, so the first solved position, in cell (n, y0), is n + y0 moves away.
        optimalMoves = n + y0;
        Emit(fmt::format("Optimal solution in {} moves", optimalMoves));
        m.answer = Answer::Moves;
        return {};
    }

    // Walk back from the first solved position. The parent of the current
    // position is the first one in its cell from which the recorded move
    // (by tube numbers) leads to it; it can only lie at or before the
    // position's own parent in filing order, so the scan stops there.
    const auto contentOf = [&m](uint32_t id) {
        std::vector<PackedVial> v(static_cast<size_t>(m.vials));
        m.Unpack(id, v.data());
        return v;
    };
    std::string text;
    uint32_t current = m.store.FirstOf(n, y0);
    TMoveInfo mv = m.MoveInfoOf(current);
    text += fmt::format("{}->{},", mv.srcvial + 1, mv.dstvial + 1);
    int moves = 1;
    int x = n;
    int y = y0;
    (mv.merged ? x : y) -= 1;
    while (x != 0 || y != 0) {
        const uint32_t realParent = m.store.Parent(current);
        const std::vector<PackedVial> target = contentOf(current);
        uint32_t found = kNoParent;
        m.store.ForEach(x, y, [&](uint32_t id) {
            if (id == realParent || (m.CloseTo(id, target) && m.LeadsTo(id, mv, target))) {
                found = id;
                return false;
            }
            return true;
        });
        assert(found != kNoParent && "the parent of a filed position lies in its cell");
        current = found;
        mv = m.MoveInfoOf(current);
        text += fmt::format("{}->{},", mv.srcvial + 1, mv.dstvial + 1);
        ++moves;
        (mv.merged ? x : y) -= 1;
    }
    Emit(fmt::format("Optimal solution in {} moves", moves));
    optimalMoves = moves;

    // The moves were collected last first; write them in playing order, two
    // spaces after each and a line break after every tenth.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    std::string out;
    int c = 0;
    for (size_t p = pieces.size(); p-- > 0; ++c) {
        out += pieces[p];
        out += "  ";
        if (c % 10 == 0)
            out += "\n";
    }
    step = out;
    m.answer = Answer::Moves;
    return out;
}

}  // namespace solver
