/*
 * Solves a level by exhaustive search and reports the node count, the move count and the answer
 * text. ReferenceSolve puts each position in a cell (x, y), where x counts the pours that merged
 * two colour blocks and y counts the others, and fills the cells row by row while a set of vial
 * contents drops repeats. Once a cell with all merges done is filled, the pour stored in each node
 * leads back to the start.
 */
#include "reference_search.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace solver_test {
namespace {

struct Vial {
    std::vector<int> c;  // top first
    // Original tube index; it travels with the vial through sorting, so a move can still name its
    // tube.
    int pos;
};
struct Node {
    std::vector<Vial> v;
    int src = 0, dst = 0;
    bool merged = false;
};

int Cmp(const Vial& a, const Vial& b) {
    for (size_t j = 0; j < a.c.size(); ++j) {
        if (a.c[j] < b.c[j])
            return 1;
        if (a.c[j] > b.c[j])
            return -1;
    }
    return 0;
}

// Puts vials in ascending order, so the same contents get one form whichever tubes hold them. The
// sort is not stable: the order of identical vials follows from these exact swaps and can decide
// which tube numbers the answer names, so another sort could change the text.
void Sort(std::vector<Vial>& v, int iLo, int iHi) {
    int i, j;
    do {
        i = iLo;
        j = iHi;
        Vial pivot = v[(iLo + iHi) / 2];
        do {
            while (Cmp(v[i], pivot) == 1)
                ++i;
            while (Cmp(v[j], pivot) == -1)
                --j;
            if (i <= j) {
                std::swap(v[i], v[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (iLo < j)
            Sort(v, iLo, j);
        iLo = i;
    } while (i < iHi);
}

struct Top {
    int empty, col, vol;
};
Top TopOf(const Vial& v) {
    const int n = static_cast<int>(v.c.size());
    if (v.c[n - 1] == 0)
        return {n, 0, 0};
    Top t{0, 0, 0};
    while (v.c[t.empty] == 0)
        ++t.empty;
    t.col = v.c[t.empty];
    for (int j = t.empty; j < n && v.c[j] == t.col; ++j)
        ++t.vol;
    return t;
}

// Counts colour runs: {0,1,1,2} has two changes, giving 3 runs, less 1 for the empty space on top.
// An empty vial gives 0.
int Blocks(const Node& n) {
    int b = 0;
    for (const Vial& v : n.v) {
        int k = 1;
        for (size_t j = 0; j + 1 < v.c.size(); ++j)
            k += v.c[j] != v.c[j + 1];
        if (v.c[0] == 0)
            --k;
        b += k;
    }
    return b;
}

// Applies s -> d when the optimal search allows it.
bool Pour(Vial& s, Vial& d, bool* merged) {
    const int n = static_cast<int>(s.c.size());
    const Top ts = TopOf(s), td = TopOf(d);
    if (ts.empty == n || td.empty == 0)
        return false;
    if (!(td.empty == n || td.col == ts.col))
        return false;
    // Moving a one-colour vial into an empty one only swaps the two, which is the same position
    // after sorting.
    if (td.empty == n && ts.empty + ts.vol == n)
        return false;
    // Only a whole run landing on its own colour removes a block. A split run, or one poured into
    // an empty vial, leaves the block count as it was.
    const int amount = std::min(td.empty, ts.vol);
    *merged = td.empty >= ts.vol && td.empty != n;
    for (int k = 0; k < amount; ++k) {
        d.c[td.empty - 1 - k] = ts.col;
        s.c[ts.empty + k] = 0;
    }
    return true;
}

std::vector<int> Key(const Node& n) {
    std::vector<int> k;
    for (const Vial& v : n.v)
        k.insert(k.end(), v.c.begin(), v.c.end());
    return k;
}

bool Equal(const Node& a, const Node& b) {
    return Key(a) == Key(b);
}

}  // namespace

ReferenceAnswer ReferenceSolve(const StructLevel& level, int maxNodes) {
    Node start;
    std::set<int> colours;
    for (size_t i = 0; i < level.data.size(); ++i) {
        const auto& s = level.data[i].stick;
        start.v.push_back({std::vector<int>(s.rbegin(), s.rend()), static_cast<int>(i)});
        for (int c : s) {
            if (c != 0)
                colours.insert(c);
        }
    }
    const int ncolors = static_cast<int>(colours.size());
    const int nv = static_cast<int>(start.v.size());
    Sort(start.v, 0, nv - 1);
    const int B = Blocks(start);
    // Each merging pour removes one block and the goal is one block per colour, so exactly n are
    // needed: {1,1,2,2} and {2,2,1,1} have 4 blocks and 2 colours, so n is 2.
    const int n = B - ncolors;
    std::map<std::pair<int, int>, std::vector<Node>> state;
    std::set<std::vector<int>> seen{Key(start)};
    state[{0, 0}].push_back(start);
    int count = 1;
    ReferenceAnswer out;
    int y = 0;
    for (;; ++y) {
        int k = 0;
        // Ascending x lets a merged child in cell (x + 1, y) be expanded in this same row, and
        // means a position is first met at its lowest y.
        for (int x = 0; x < n; ++x) {
            const std::vector<Node> cell = state[{x, y}];
            for (const Node& node : cell) {
                for (int s = 0; s < nv; ++s) {
                    for (int d = 0; d < nv; ++d) {
                        if (d == s)
                            continue;
                        Node child = node;
                        bool merged = false;
                        if (!Pour(child.v[s], child.v[d], &merged))
                            continue;
                        Sort(child.v, 0, nv - 1);
                        if (!seen.insert(Key(child)).second)
                            continue;
                        if (++count > maxNodes) {
                            out.nodes = count - 1;
                            out.text = "Computation aborted!";
                            return out;
                        }
                        // Read from the parent, as the child's vials have been sorted since the
                        // pour.
                        child.src = node.v[s].pos;
                        child.dst = node.v[d].pos;
                        child.merged = merged;
                        if (merged) {
                            state[{x + 1, y}].push_back(child);
                        } else {
                            state[{x, y + 1}].push_back(child);
                            ++k;
                        }
                    }
                }
            }
        }
        // x must end at n, so the first row to reach it gives the least total n + y. With no
        // non-merging child the next row would be empty.
        if (!state[{n, y}].empty() || k == 0)
            break;
    }
    out.nodes = count;
    if (state[{n, y}].empty()) {
        out.text = "No solution. Undo moves or create a new puzzle.";
        return out;
    }
    if (n == 0) {
        out.text = "Puzzle already solved!";
        return out;
    }
    std::vector<std::string> moves;
    Node cur = state[{n, y}].front();
    int x = n;
    moves.push_back(std::to_string(cur.src + 1) + "->" + std::to_string(cur.dst + 1));
    (cur.merged ? x : y) -= 1;
    while (x != 0 || y != 0) {
        bool found = false;
        for (const Node& cand : state[{x, y}]) {
            Node copy = cand;
            int si = -1, di = -1;
            for (int i = 0; i < nv; ++i) {
                if (copy.v[i].pos == cur.src)
                    si = i;
                if (copy.v[i].pos == cur.dst)
                    di = i;
            }
            bool merged = false;
            if (!Pour(copy.v[si], copy.v[di], &merged))
                continue;
            Sort(copy.v, 0, nv - 1);
            // Tube indices are ignored here, so the first candidate that yields the same contents
            // is taken.
            if (!Equal(copy, cur))
                continue;
            cur = cand;
            found = true;
            break;
        }
        if (!found) {
            out.text = "walk-back found no parent";
            return out;
        }
        moves.push_back(std::to_string(cur.src + 1) + "->" + std::to_string(cur.dst + 1));
        (cur.merged ? x : y) -= 1;
    }
    out.moves = static_cast<int>(moves.size());
    out.text = "  \n";
    // Moves were collected last to first, so they are printed in reverse.
    for (size_t i = moves.size(), c = 1; i-- > 0; ++c) {
        out.text += moves[i] + "  ";
        if (c % 10 == 0)
            out.text += "\n";
    }
    return out;
}

}  // namespace solver_test
