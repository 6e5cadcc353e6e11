// optimalMoves against a plain breadth-first search written here, on small
// random levels: the solver's own pruning and packing play no part in it,
// so a shortcut that loses the shortest line shows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "random_levels.h"
#include "solver/game_solver.h"
#include "solver/solve_result.h"

namespace {

using Board = std::vector<std::vector<int32_t>>;  // bottom slot first, 0 empty

// The rule as a player reads it: the top run goes onto an empty tube or onto
// its own colour, as much of it as fits.
int PourAmount(const std::vector<int32_t>& from, const std::vector<int32_t>& to) {
    // Slots run bottom to top, so the pour starts at the highest non-zero one; an all-zero tube
    // leaves top at -1 and nothing can be poured.
    int top = static_cast<int>(from.size()) - 1;
    while (top >= 0 && from[top] == 0)
        --top;
    if (top < 0)
        return 0;
    int run = 1;
    while (top - run >= 0 && from[top - run] == from[top])
        ++run;
    // Counts the free slots above the target's top layer. An empty target ends with toTop at -1,
    // which skips the colour test below.
    int room = 0, toTop = static_cast<int>(to.size()) - 1;
    while (toTop >= 0 && to[toTop] == 0)
        --toTop, ++room;
    if (room == 0 || (toTop >= 0 && to[toTop] != from[top]))
        return 0;
    // A run that does not fit is split: three equal layers over two free slots move two and leave
    // one.
    return std::min(run, room);
}

// Comparing with the bottom slot settles every case: {0,0,0} passes as empty, {10,10,10} passes as
// full, {10,10,0} fails.
bool Won(const Board& b) {
    for (const auto& t : b) {
        for (int32_t v : t) {
            if (v != t[0])
                return false;  // mixed, or part-filled
        }
    }
    return true;
}

// Tubes keep their order here, so boards that differ only by swapped tubes count as separate; that
// means more boards but no reasoning about symmetry. The ids used in this test, at most 40, fit in
// a char.
std::string Key(const Board& b) {
    std::string k;
    for (const auto& t : b) {
        for (int32_t v : t)
            k += static_cast<char>(v);
        k += '|';
    }
    return k;
}

// Fewest pours to a won board; -1 when none exists.
int ShortestWin(const Board& start) {
    std::unordered_map<std::string, int> seen{{Key(start), 0}};
    std::deque<Board> queue{start};
    while (!queue.empty()) {
        const Board b = queue.front();
        queue.pop_front();
        const int d = seen[Key(b)];
        // Boards leave the queue in order of depth, so the first won one has the fewest pours.
        if (Won(b))
            return d;
        for (size_t s = 0; s < b.size(); ++s) {
            for (size_t t = 0; t < b.size(); ++t) {
                const int n = s == t ? 0 : PourAmount(b[s], b[t]);
                if (n == 0)
                    continue;
                Board next = b;
                // n > 0 proves that the source holds a layer and the target has a free slot, so
                // neither scan below runs off its tube.
                int top = static_cast<int>(next[s].size()) - 1;
                while (next[s][top] == 0)
                    --top;
                int slot = 0;
                while (next[t][slot] != 0)
                    ++slot;
                for (int i = 0; i < n; ++i)
                    next[t][slot + i] = next[s][top - i], next[s][top - i] = 0;
                // emplace fails for a board already seen, so each board is queued once, with the
                // depth of its first and shortest discovery.
                if (seen.emplace(Key(next), d + 1).second)
                    queue.push_back(std::move(next));
            }
        }
    }
    return -1;
}

TEST(OptimalMoves, MatchAPlainBreadthFirstSearchOnSmallRandomLevels) {
    struct Shape {
        int colours, capacity, empties, levels;
    };
    const Shape shapes[] = {{2, 2, 1, 10}, {2, 4, 1, 10}, {3, 3, 1, 15}, {3, 4, 2, 15},
                            {4, 3, 2, 8},  {4, 4, 1, 6},  {4, 4, 2, 6}};
    solver::GameSolverDef def;
    def.writeLog = false;
    solver::GameSolver s(def);
    uint32_t seed = 5000;
    int solved = 0, none = 0;
    for (const Shape& shape : shapes) {
        for (int k = 0; k < shape.levels; ++k, ++seed) {
            StructLevel l =
                solver_test::RandomLevel(seed, shape.colours, shape.capacity, shape.empties);
            Board board;
            // Copied before Init, which renumbers the colours of l in place.
            for (const auto& t : l.data)
                board.push_back(t.stick);
            const int shortest = ShortestWin(board);
            const auto r = s.Init(l);
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " shape " << shape.colours
                                              << "/" << shape.capacity << "/" << shape.empties);
            switch (r.outcome) {
                case solver::SolveOutcome::Solved:
                    EXPECT_EQ(r.optimalMoves, shortest);
                    ++solved;
                    break;
                case solver::SolveOutcome::AlreadySolved:
                    EXPECT_EQ(shortest, 0);
                    break;
                case solver::SolveOutcome::NoSolution:
                    EXPECT_EQ(shortest, -1);
                    ++none;
                    break;
                default:
                    ADD_FAILURE() << "outcome " << solver::OutcomeName(r.outcome);
            }
        }
    }
    // The table holds 70 levels; without these floors the test could pass with hardly any move
    // count compared.
    EXPECT_GT(solved, 40);
    EXPECT_GT(none, 0) << "the table should hold a level without a solution too";
}

}  // namespace
