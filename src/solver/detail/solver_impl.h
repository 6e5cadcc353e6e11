#pragma once
// The solver's private parts, shared by its sources (the search in
// game_solver.cpp, the answer walk-back in game_solver_answer.cpp): the
// model the search works on, its stores, and what a search in slices keeps.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "solver/detail/exact_quicksort.h"
#include "solver/detail/packed_vials.h"
#include "solver/detail/position_codec.h"
#include "solver/detail/state_set.h"
#include "solver/detail/state_store.h"
#include "solver/detail/vial_dictionary.h"
#include "solver/game_solver.h"

namespace solver {

namespace detail {

// A vial with its tube number, as the answer walk-back needs it.
struct Labelled {
    PackedVial value;
    uint8_t pos;
};

inline int CompareLabelled(const Labelled& a, const Labelled& b) {
    return a.value < b.value ? 1 : (a.value > b.value ? -1 : 0);
}

enum class Answer { Aborted, NoSolution, AlreadySolved, Moves };

}  // namespace detail

struct GameSolver::Impl {
    detail::VialGeometry geo;
    std::vector<uint32_t> zob;  // hsh laid out [slot][colour]
    detail::VialDictionary dict;
    detail::PositionCodec codec;
    detail::StateStore store;
    detail::StateSet set;
    // The set's size at the end of the last search: the next one starts
    // there (levels of a batch are alike), rather than growing again from
    // small, every growth placing every position once more (at most 4 MiB
    // of it, which a level that needs less clears for nothing).
    size_t lastCapacity = 0;
    std::mt19937 rng;
    std::vector<std::vector<int32_t>> startDef;  // the last search's start
    int vials = 0;
    int colours1 = 1;  // colours + 1 (with the empty slot)
    detail::Answer answer = detail::Answer::NoSolution;

    struct Run {
        int n = 0;
        int64_t limit = 0;
        bool* stop = nullptr;
        int64_t count = 0;
        int y = 0;
        bool limitHit = false;
        bool cut = false;  // ended by the stop flag, not by the passes themselves
        // The set sized for the node limit at once (no growth later) and
        // cleared in slices before the start is filed.
        bool presize = false;
        bool hugePages = true;
        int blocks = 0;      // blocks of the start
        double seconds = 0;  // time spent searching so far
    };
    // A child waiting in the lookup queue.
    struct Child {
        uint32_t parent;
        uint32_t hash;
        uint16_t wasSrc, wasDst;  // the parent's vial numbers at src and dst
        uint8_t src, dst;
        bool merged;
    };
    // What a search keeps between slices: the pour tables in the width of a
    // vial number, the lookup queue, and where the passes stand.
    struct FrameBase {
        virtual ~FrameBase() = default;
        int64_t count = 0;  // positions stored
        int y = 0;          // pass (non-merging moves)
        int x = 0;          // cell (merges) within the pass
        size_t at = 0;      // next position of the cell to expand
        int64_t k = 0;      // positions this pass filed into the next
        bool columnStart = true;
        bool started = false;        // the start is filed (after the set was cleared)
        std::vector<uint8_t> start;  // the start, encoded, until filed
        uint32_t startHash = 0;
    };
    template <typename V>
    struct Frame : FrameBase {
        std::vector<V> drainedOf, filledOf, filledEmpty;
        // Per vial number: bit 0 room under a top run, bit 1 not of one colour.
        std::vector<uint8_t> flags;
        // Positions of one vector: top colour per number (256 entries), and
        // the first number without room.
        std::vector<uint8_t> topColour;
        uint32_t roomEnd = 0;
        std::vector<Child> queue;
        std::vector<uint8_t> queueBytes;
        std::vector<int> head;
        std::vector<uint32_t> roomOf;
        size_t ringMask = 0;
        size_t stride = 0;
        int chunks = 0;
    };
    // Expands positions until `budget` search steps (a position expanded, a
    // child made) are spent or the search ends (true). Starts the search
    // when no frame is kept.
    template <typename V, bool kSmall, int kChunks>
    bool Search(Run& run, int64_t budget, int64_t& spent);

    Run run;
    std::unique_ptr<FrameBase> frame;
    bool (Impl::*search)(Run&, int64_t, int64_t&) = nullptr;  // null: no search under way

    void Unpack(uint32_t id, detail::PackedVial* out) const {
        uint32_t ids[256];
        codec.Decode(store.Record(id), ids);
        for (int i = 0; i < vials; ++i)
            out[i] = dict.Content(ids[i]);
    }

    // Vials of a stored position with their tube numbers, in the order the
    // canonical sort gives along the path by which the position was filed.
    std::vector<detail::Labelled> LabelledOf(uint32_t id) const {
        std::vector<uint32_t> chain;
        for (uint32_t at = id; at != detail::kNoParent; at = store.Parent(at))
            chain.push_back(at);
        std::vector<detail::Labelled> node(static_cast<size_t>(vials));
        for (int i = 0; i < vials; ++i) {
            node[i] = {geo.Pack(startDef[i]), static_cast<uint8_t>(i)};
        }
        detail::ExactQuickSort(node.data(), 0, vials - 1, detail::CompareLabelled);
        for (size_t c = chain.size() - 1; c-- > 0;) {
            const uint32_t child = chain[c];
            ApplyPour(node[store.MoveSrc(child)].value, node[store.MoveDst(child)].value);
            detail::ExactQuickSort(node.data(), 0, vials - 1, detail::CompareLabelled);
        }
        return node;
    }

    // The pour of the optimal search between two vials; false when not allowed.
    bool ApplyPour(detail::PackedVial& s, detail::PackedVial& d, bool* merged = nullptr) const {
        if (s == 0)
            return false;
        const detail::PackedTop st = geo.Top(s);
        const detail::PackedTop dt = geo.Top(d);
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
        const detail::PackedVial ns = geo.Drained(s, st, amount);
        d = geo.Filled(d, dt, st.topcol, amount);
        s = ns;
        return true;
    }

    TMoveInfo MoveInfoOf(uint32_t id) const {
        const std::vector<detail::Labelled> parent = LabelledOf(store.Parent(id));
        const int s = store.MoveSrc(id);
        const int d = store.MoveDst(id);
        detail::PackedVial sv = parent[s].value;
        detail::PackedVial dv = parent[d].value;
        bool merged = false;
        [[maybe_unused]] const bool ok = ApplyPour(sv, dv, &merged);
        assert(ok && "a stored move must be allowed on its parent");
        return {parent[s].pos, parent[d].pos, merged};
    }

    // True when `candidate` holds every vial of `target` but at most two.
    bool CloseTo(uint32_t candidate, const std::vector<detail::PackedVial>& target) const {
        detail::PackedVial q[256];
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
                 const std::vector<detail::PackedVial>& target) const {
        std::vector<detail::Labelled> node = LabelledOf(candidate);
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
        std::vector<detail::PackedVial> after(static_cast<size_t>(vials));
        for (int i = 0; i < vials; ++i)
            after[i] = node[i].value;
        std::sort(after.begin(), after.end());
        return after == target;
    }
};

}  // namespace solver
