#include "solver/game_solver.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <cstring>
#include <map>
#include <random>

#include "engine/log.h"
#include "solver/detail/exact_quicksort.h"
#include "solver/detail/packed_vials.h"
#include "solver/detail/state_set.h"
#include "solver/detail/state_store.h"
#include "solver/model_check.h"

namespace solver {

using detail::kNoParent;
using detail::PackedTop;
using detail::PackedVial;

namespace {

constexpr const char* kAborted = "Computation aborted!";
constexpr const char* kNoSolution = "No solution. Undo moves or create a new puzzle.";
constexpr const char* kAlreadySolved = "Puzzle already solved!";

// A vial with its tube number, as the answer walk-back needs it.
struct Labelled {
    PackedVial value;
    uint8_t pos;
};

int CompareLabelled(const Labelled& a, const Labelled& b) {
    return a.value < b.value ? 1 : (a.value > b.value ? -1 : 0);
}

enum class Answer { Aborted, NoSolution, AlreadySolved, Moves };

}  // namespace

struct GameSolver::Impl {
    detail::VialGeometry geo;
    std::vector<uint32_t> zob;  // [vial index][slot][colour]
    detail::StateStore store;
    detail::StateSet set;
    std::mt19937 rng;
    std::vector<std::vector<int32_t>> startDef;  // the last search's start
    int vials = 0;
    int colours1 = 1;  // colours + 1 (with the empty slot)
    int vb = 1;        // bytes per stored vial
    Answer answer = Answer::NoSolution;

    uint32_t VialKey(int index, PackedVial v) const {
        const int volume = geo.volume();
        const uint32_t* z = zob.data() + static_cast<size_t>(index) * volume * colours1;
        uint32_t k = 0;
        for (int j = 0; j < volume; ++j)
            k ^= z[j * colours1 + geo.Colour(v, j)];
        return k;
    }
    uint32_t HashOf(const PackedVial* sorted) const {
        uint32_t h = 0;
        for (int i = 0; i < vials; ++i)
            h ^= VialKey(i, sorted[i]);
        return h;
    }
    void Unpack(uint32_t id, PackedVial* out) const {
        const uint8_t* r = store.Record(id);
        for (int i = 0; i < vials; ++i)
            out[i] = geo.LoadFast(r + i * vb);
    }
    void Pack(const PackedVial* sorted, uint8_t* out) const {
        for (int i = 0; i < vials; ++i)
            geo.Store(out + i * vb, sorted[i]);
    }

    // Vials of a stored position with their tube numbers, in the order the
    // canonical sort gives along the path by which the position was filed.
    std::vector<Labelled> LabelledOf(uint32_t id) const {
        std::vector<uint32_t> chain;
        for (uint32_t at = id; at != kNoParent; at = store.Parent(at))
            chain.push_back(at);
        std::vector<Labelled> node(static_cast<size_t>(vials));
        for (int i = 0; i < vials; ++i) {
            node[i] = {geo.Pack(startDef[i]), static_cast<uint8_t>(i)};
        }
        detail::ExactQuickSort(node.data(), 0, vials - 1, CompareLabelled);
        for (size_t c = chain.size() - 1; c-- > 0;) {
            const uint32_t child = chain[c];
            ApplyPour(node[store.MoveSrc(child)].value, node[store.MoveDst(child)].value);
            detail::ExactQuickSort(node.data(), 0, vials - 1, CompareLabelled);
        }
        return node;
    }

    // The pour of the optimal search between two vials; false when not allowed.
    bool ApplyPour(PackedVial& s, PackedVial& d, bool* merged = nullptr) const {
        if (s == 0)
            return false;
        const PackedTop st = geo.Top(s);
        const PackedTop dt = geo.Top(d);
        if (dt.empty == 0)
            return false;
        if (d == 0) {
            if (st.empty + st.topvol == geo.volume())
                return false;
        } else if (dt.topcol != st.topcol) {
            return false;
        }
        const int amount = std::min(dt.empty, st.topvol);
        if (merged != nullptr)
            *merged = d != 0 && dt.empty >= st.topvol;
        const PackedVial ns = geo.Drained(s, st, amount);
        d = geo.Filled(d, dt, st.topcol, amount);
        s = ns;
        return true;
    }

    TMoveInfo MoveInfoOf(uint32_t id) const {
        const std::vector<Labelled> parent = LabelledOf(store.Parent(id));
        const int s = store.MoveSrc(id);
        const int d = store.MoveDst(id);
        PackedVial sv = parent[s].value;
        PackedVial dv = parent[d].value;
        bool merged = false;
        [[maybe_unused]] const bool ok = ApplyPour(sv, dv, &merged);
        assert(ok && "a stored move must be allowed on its parent");
        return {parent[s].pos, parent[d].pos, merged};
    }

    // True when `candidate` holds every vial of `target` but at most two.
    bool CloseTo(uint32_t candidate, const std::vector<PackedVial>& target) const {
        PackedVial q[256];
        Unpack(candidate, q);
        int missing = 0;
        int i = 0;
        int j = 0;
        while (i < vials && j < vials) {
            if (q[i] == target[j]) {
                ++i;
                ++j;
            } else if (q[i] < target[j]) {
                ++i;
                if (++missing > 2)
                    return false;
            } else {
                ++j;
            }
        }
        return missing + (vials - i) <= 2;
    }

    // Whether pouring between the vials numbered mv.srcvial and mv.dstvial of
    // `candidate` gives the position `target`.
    bool LeadsTo(uint32_t candidate, const TMoveInfo& mv,
                 const std::vector<PackedVial>& target) const {
        std::vector<Labelled> node = LabelledOf(candidate);
        int s = -1;
        int d = -1;
        for (int i = 0; i < vials; ++i) {
            if (node[i].pos == mv.srcvial)
                s = i;
            if (node[i].pos == mv.dstvial)
                d = i;
        }
        if (s < 0 || d < 0 || s == d)
            return false;
        if (!ApplyPour(node[s].value, node[d].value))
            return false;
        std::vector<PackedVial> after(static_cast<size_t>(vials));
        for (int i = 0; i < vials; ++i)
            after[i] = node[i].value;
        std::sort(after.begin(), after.end());
        return after == target;
    }
};

GameSolver::GameSolver(const GameSolverDef& def) : def_(def), impl_(std::make_unique<Impl>()) {
    const uint64_t seed =
        def.seed
            ? *def.seed
            : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    impl_->rng.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
}

GameSolver::~GameSolver() = default;

void GameSolver::Emit(std::string text) {
    if (def_.writeLog)
        engine::log::Error("{}", text);
    result_.messages.push_back(std::move(text));
}

uint32_t GameSolver::rnd32() {
    // Two draws, 30 bits then 2 bits, make one full 32-bit key.
    const uint32_t high = impl_->rng() >> 2;
    const uint32_t low = impl_->rng() >> 30;
    return (high << 2) | low;
}

uint32_t GameSolver::Key(int32_t colour, int32_t slot, int32_t vial) const {
    return hsh[(static_cast<size_t>(colour) * NVOLUME + slot) * NVIALS + vial];
}

void GameSolver::SortNode(TNode& node, int32_t iLo, int32_t iHi) const {
    detail::ExactQuickSort(node.Vials.data(), iLo, iHi, solver::Compare);
}

uint32_t GameSolver::GetHash(const TNode& node) const {
    uint32_t h = 0;
    for (size_t i = 0; i < node.Vials.size(); ++i) {
        for (size_t j = 0; j < node.Vials[i].colors.size(); ++j) {
            h ^= Key(node.Vials[i].colors[j], static_cast<int32_t>(j), static_cast<int32_t>(i));
        }
    }
    return h;
}

SolveResult GameSolver::Init(StructLevel& level, bool changeGlobal, std::string_view name) {
    stop = false;
    nodesGenerated = 0;
    optimalMoves = 0;
    step.clear();
    column = 0;
    result_ = {};

    const std::string label =
        name.empty() ? fmt::format("no {}", level.no) : fmt::format("\"{}\"", name);
    if (auto ok = CheckModel(level); !ok) {
        result_.outcome = SolveOutcome::Refused;
        result_.reason = ok.error();
        Emit(fmt::format("Level {} refused: {}", label, ok.error()));
        return result_;
    }

    // Colours renumbered 1..NCOLORS in order of first appearance, in place.
    std::map<int32_t, int32_t> number;
    NEMPTYVIALS = 0;
    NVOLUME = 0;
    for (Data& tube : level.data) {
        NVOLUME = std::max(NVOLUME, static_cast<int32_t>(tube.stick.size()));
        bool any = false;
        for (int32_t& id : tube.stick) {
            if (id == kEmptySlot)
                continue;
            any = true;
            auto [it, added] = number.emplace(id, static_cast<int32_t>(number.size()) + 1);
            id = it->second;
        }
        if (!any)
            ++NEMPTYVIALS;
    }
    NCOLORS = static_cast<int32_t>(number.size());
    // One vial per tube, in level order, so pos is the tube's index.
    NVIALS = static_cast<int32_t>(level.data.size());
    column = NVIALS;

    if (changeGlobal) {
        globVialdef.clear();
        for (const Data& tube : level.data)
            globVialdef.emplace_back(tube.stick.rbegin(), tube.stick.rend());
    } else if (static_cast<int32_t>(globVialdef.size()) != NVIALS ||
               (NVIALS > 0 && static_cast<int32_t>(globVialdef[0].size()) != NVOLUME)) {
        result_.outcome = SolveOutcome::Refused;
        result_.reason = "the kept start position does not match its size";
        Emit(fmt::format("Level {} refused: {}", label, result_.reason));
        return result_;
    }

    hsh.assign(static_cast<size_t>(NCOLORS + 1) * NVOLUME * NVIALS, 0);
    for (auto& key : hsh)
        key = rnd32();  // colour, then slot, then vial innermost

    SolveMulti(globVialdef);
    return result_;
}

void GameSolver::SolveMulti(const std::vector<std::vector<int32_t>>& def) {
    const auto started = std::chrono::steady_clock::now();
    Impl& m = *impl_;
    const int N = NVIALS;
    const int NV = NVOLUME;
    assert(static_cast<int>(def.size()) == N && "SolveMulti needs the model of an Init");

    m.startDef = def;
    m.vials = N;
    m.colours1 = NCOLORS + 1;
    m.geo = detail::VialGeometry(
        NV, std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(NCOLORS)))));
    m.vb = m.geo.bytes();
    m.zob.assign(static_cast<size_t>(N) * NV * m.colours1, 0);
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < NV; ++j) {
            for (int c = 0; c < m.colours1; ++c) {
                m.zob[(static_cast<size_t>(i) * NV + j) * m.colours1 + c] = Key(c, j, i);
            }
        }
    }

    // Start node, in canonical order.
    std::vector<PackedVial> P(static_cast<size_t>(N));
    std::vector<PackedVial> C(static_cast<size_t>(N));
    std::vector<PackedTop> T(static_cast<size_t>(N));
    int32_t blocks = 0;
    for (int i = 0; i < N; ++i) {
        P[i] = m.geo.Pack(def[i]);
        blocks += TVial(def[i], 0).VialBlocks();
    }
    std::sort(P.begin(), P.end());
    const int n = blocks - NCOLORS;
    const int contentBytes = N * m.vb;
    std::vector<uint8_t> buf(static_cast<size_t>(contentBytes) + 8);

    m.store.Reset(contentBytes, N);
    m.store.SetRows(n + 1);
    m.store.EnsureColumn(0);
    m.set.Reset(&m.store);
    m.Pack(P.data(), buf.data());
    const uint32_t h0 = m.HashOf(P.data());
    size_t slot = 0;
    m.set.Find(h0, buf.data(), slot);
    m.set.Insert(slot, h0, m.store.Add(0, 0, buf.data(), h0, kNoParent, 0, 0));
    int64_t count = 1;
    const int64_t limit = def_.maxNodes;

    bool limitHit = false;
    int y = 0;
    for (;; ++y) {
        m.store.EnsureColumn(y + 1);
        int64_t k = 0;
        for (int x = 0; x < n && !stop; ++x) {
            m.store.ForEach(x, y, [&](uint32_t id) {
                const uint8_t* rec = m.store.Record(id);
                for (int i = 0; i < N; ++i) {
                    P[i] = m.geo.LoadFast(rec + i * m.vb);
                    T[i] = m.geo.Top(P[i]);
                }
                const uint32_t hp = m.store.Hash(id);
                for (int s = 0; s < N; ++s) {
                    // A vial equal to the one before it gives the same children.
                    if (P[s] == 0 || (s > 0 && P[s] == P[s - 1]))
                        continue;
                    const PackedTop st = T[s];
                    const bool single = st.empty + st.topvol == NV;
                    for (int d = 0; d < N; ++d) {
                        if (d == s)
                            continue;
                        const PackedTop dt = T[d];
                        if (dt.empty == 0)
                            continue;
                        if (d > 0 && P[d] == P[d - 1] && d - 1 != s)
                            continue;
                        if (P[d] == 0) {
                            if (single)
                                continue;  // never a one-colour vial into an empty one
                        } else if (dt.topcol != st.topcol) {
                            continue;
                        }
                        const int amount = std::min(dt.empty, st.topvol);
                        const bool merged = P[d] != 0 && dt.empty >= st.topvol;
                        const PackedVial ns = m.geo.Drained(P[s], st, amount);
                        const PackedVial nd = m.geo.Filled(P[d], dt, st.topcol, amount);

                        // The child's canonical order: the drained vial moves
                        // down the order, the filled one up.
                        std::copy(P.begin(), P.end(), C.begin());
                        int i = s;
                        while (i > 0 && C[i - 1] > ns) {
                            C[i] = C[i - 1];
                            --i;
                        }
                        C[i] = ns;
                        const int dd = (d >= i && d < s) ? d + 1 : d;
                        int j = dd;
                        while (j + 1 < N && C[j + 1] < nd) {
                            C[j] = C[j + 1];
                            ++j;
                        }
                        C[j] = nd;
                        const int lo = std::min(i, dd);
                        const int hi = std::max(s, j);
                        uint32_t h = hp;
                        std::memcpy(buf.data(), rec, static_cast<size_t>(contentBytes));
                        for (int t = lo; t <= hi; ++t) {
                            if (C[t] == P[t])
                                continue;
                            h ^= m.VialKey(t, P[t]) ^ m.VialKey(t, C[t]);
                            m.geo.Store(buf.data() + t * m.vb, C[t]);
                        }
                        if (m.set.Find(h, buf.data(), slot) != kNoParent)
                            continue;
                        if (++count > limit) {
                            limitHit = true;
                            return false;
                        }
                        const uint32_t child = m.store.Add(merged ? x + 1 : x, merged ? y : y + 1,
                                                           buf.data(), h, id, s, d);
                        m.set.Insert(slot, h, child);
                        if (!merged)
                            ++k;
                    }
                }
                return true;
            });
            if (limitHit) {
                Emit(fmt::format("Node limit {} exceeded!", limit));
                stop = true;
                break;
            }
        }
        if (stop)
            break;
        if (m.store.CellSize(n, y) > 0 || k == 0)
            break;
    }

    if (!stop) {
        nodesGenerated = static_cast<int32_t>(count);
        Emit(fmt::format("{} nodes generated", count));
    } else {
        nodesGenerated = static_cast<int32_t>(std::min(count, limit));
    }
    Emit(OptimalSolutionMulti(blocks, y));

    result_.nodesGenerated = nodesGenerated;
    result_.optimalMoves = optimalMoves;
    result_.step = step;
    switch (m.answer) {
        case Answer::Aborted:
            result_.outcome = SolveOutcome::Aborted;
            break;
        case Answer::NoSolution:
            result_.outcome = SolveOutcome::NoSolution;
            break;
        case Answer::AlreadySolved:
            result_.outcome = SolveOutcome::AlreadySolved;
            break;
        case Answer::Moves:
            result_.outcome = SolveOutcome::Solved;
            break;
    }
    result_.storageBytes = m.store.BytesUsed() + m.set.BytesUsed();
    result_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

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
