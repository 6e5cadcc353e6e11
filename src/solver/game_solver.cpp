#include "solver/game_solver.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "base/log.h"
#include "solver/detail/child_order.h"
#include "solver/detail/copy_bytes.h"
#include "solver/detail/solver_impl.h"
#include "solver/model_check.h"

namespace solver {

using detail::Answer;
using detail::kNoParent;
using detail::PackedVial;

template <typename V, bool kSmall, int kChunks>
bool GameSolver::Impl::Search(Run& run, int64_t budget, int64_t& spent) {
    // Up to 16 one-byte vials: one vector holds the whole position, and the
    // targets of each source come from one compare of the top colours.
    constexpr bool kOneVector = kSmall && kChunks == 1 && sizeof(V) == 1;
    const int N = vials;
    // Of those, 9 and more fill a record of 16 bytes, compared whole.
    const bool whole = kOneVector && N >= 9;
    const int NV = geo.volume();
    const int n = run.n;
    const size_t row = static_cast<size_t>(NV) + 1;
    const size_t padded = codec.paddedBytes();
    const detail::VialEntry* entry = dict.entries().data();
    // The parent's numbers, readable one entry before and up to 2 * kLanes
    // after (the child placement reads whole vectors), padded with the
    // largest number.
    V parentLanes[256 + 2 * detail::kLanes + 1];
    std::fill(std::begin(parentLanes), std::end(parentLanes), static_cast<V>(~V{0}));
    V* P = parentLanes + 1;
    V C[256 + detail::kLanes];
    detail::VialTop T[256];
    // Children wait in a queue a little while after their table slots were
    // prefetched, so the cache misses of many lookups overlap; half-way the
    // record their slot names is prefetched too. They are looked up and filed
    // in the order they were made.
    constexpr size_t kLag = 48;
    constexpr size_t kRecordLag = 24;
    int next[256];
    int tail[256];
    int touched[256];
    size_t slot = 0;

    if (!frame) {
        auto fresh = std::make_unique<Frame<V>>();
        // The pour tables in the width of a vial number, so they stay in cache.
        fresh->drainedOf.assign(dict.drained().begin(), dict.drained().end());
        fresh->filledOf.assign(dict.filled().begin(), dict.filled().end());
        fresh->filledEmpty.assign(dict.filledEmpty().begin(), dict.filledEmpty().end());
        // Per vial number the two facts the source pass asks of every vial,
        // as bits, so it does not work them out from the top each time.
        fresh->flags.resize(dict.size());
        for (uint32_t v = 0; v < dict.size(); ++v) {
            const detail::VialTop t = entry[v].top;
            fresh->flags[v] = static_cast<uint8_t>(((t.empty != 0) & (t.topvol != 0)) |
                                                   (static_cast<int>(t.empty + t.topvol != NV)
                                                    << 1));
        }
        if constexpr (kOneVector) {
            // Per number its top colour (below 128) and, in bit 7, whether
            // it is not of one colour; all 256 numbers, as the lanes past the
            // last vial read them too (and are masked off).
            fresh->topColour.assign(256, 0xFF);
            for (uint32_t v = 0; v < dict.size(); ++v) {
                assert(entry[v].top.topcol < 128 && "one-vector positions have colours below 128");
                fresh->topColour[v] =
                    static_cast<uint8_t>(entry[v].top.topcol | ((fresh->flags[v] & 2) << 6));
            }
            // A vial whose top slot is empty packs below every vial whose
            // top slot holds a layer, so the vials with room are the numbers
            // 1 .. roomEnd - 1.
            fresh->roomEnd = dict.size();
            for (uint32_t v = 1; v < dict.size(); ++v) {
                if (entry[v].top.empty == 0) {
                    fresh->roomEnd = v;
                    break;
                }
            }
            for (uint32_t v = 1; v < dict.size(); ++v)
                assert((entry[v].top.empty != 0) == (v < fresh->roomEnd) &&
                       "vials with room number before full ones");
        }
        // A vial's top colour has NV layers in all, so at most NV vials show
        // it: a node has at most NV + 1 targets (one empty) per source.
        const size_t ring = std::bit_ceil(kLag + static_cast<size_t>(N) * (NV + 1) + 1);
        fresh->ringMask = ring - 1;
        fresh->queue.resize(ring);
        // Whole vectors are written to a queued child's bytes.
        fresh->stride = std::max(padded, kSmall ? sizeof(V) * detail::kLanes : size_t{0});
        fresh->queueBytes.resize(ring * fresh->stride + sizeof(V) * detail::kLanes);
        fresh->head.assign(static_cast<size_t>(colours1), -1);
        fresh->chunks = static_cast<int>((static_cast<size_t>(N) * sizeof(V) + 15) / 16);
        // Small positions: per top colour, the vials with room as bits.
        fresh->roomOf.assign(static_cast<size_t>(colours1), 0);

        // Start node, in canonical order.
        for (int i = 0; i < N; ++i)
            P[i] = static_cast<V>(dict.IdOf(geo.Pack(startDef[i])));
        std::sort(P, P + N);
        uint32_t h0 = 0;
        for (int i = 0; i < N; ++i)
            h0 += entry[P[i]].key;
        // Ids stay below the positions allowed plus one part-filled chunk per cell.
        const uint64_t cells = static_cast<uint64_t>(n + 1) * (GameSolver::N_NOTDECREASE + 2);
        // Positions of 9..16 one-byte vials are kept as whole 16-byte
        // records (the lanes past the last vial hold the padding, as every
        // child has them), so comparing and copying one is two fixed words.
        store.Reset(whole ? 16 : static_cast<int>(codec.bytes()),
                    static_cast<uint64_t>(run.limit) + 1 + (cells + 1) * detail::StateStore::kChunk,
                    run.hugePages);
        store.SetRows(n + 1);
        store.EnsureColumn(0);
        const uint64_t most = static_cast<uint64_t>(run.limit) + 1;
        if (run.presize) {
            // The table the node limit can need, so no slice pays for a
            // growth; cleared below, a part a slice.
            set.ResetDeferred(&store, most, std::bit_ceil(static_cast<size_t>(most) * 5 / 4 + 2),
                              run.hugePages);
        } else {
            set.Reset(&store, most, std::clamp(lastCapacity, size_t{1} << 16, size_t{1} << 20),
                      run.hugePages);
        }
        fresh->startHash = h0;
        fresh->start.assign(padded, whole ? 0xFF : 0);
        codec.Encode(P, fresh->start.data());
        frame = std::move(fresh);
    }
    Frame<V>& f = static_cast<Frame<V>&>(*frame);
    if (!f.started) {
        // A step's worth of clearing: 64 bytes of fresh pages (their first
        // write is the kernel's work) or 512 already mapped.
        while (!set.cleared()) {
            if (spent >= budget)
                return false;
            const size_t left =
                static_cast<size_t>(std::min<int64_t>(budget - spent, int64_t{1} << 40));
            const detail::StateSet::Cleared c = set.ClearSome(left * 64, left * 512);
            spent += static_cast<int64_t>((c.fresh + 63) / 64 + (c.resident + 511) / 512);
        }
        set.Find(f.startHash, f.start.data(), slot);
        set.Insert(slot, f.startHash,
                   store.Add(0, 0, f.start.data(), f.startHash, kNoParent, 0, 0));
        f.count = 1;
        f.started = true;
    }
    // Plain pointers in locals: the bytes written below may alias anything
    // reached through the frame, but never these.
    const V* const drainedOf = f.drainedOf.data();
    const V* const filledOf = f.filledOf.data();
    const V* const filledEmpty = f.filledEmpty.data();
    Child* const queue = f.queue.data();
    uint8_t* const queueBytes = f.queueBytes.data();
    int* const head = f.head.data();
    uint32_t* const roomOf = f.roomOf.data();
    const size_t roomBytes = f.roomOf.size() * sizeof(uint32_t);
    const size_t ringMask = f.ringMask;
    const size_t stride = f.stride;
    // A compile-time count of vectors lets the compiler drop their loops.
    const int chunks = kChunks > 0 ? kChunks : f.chunks;
    const uint8_t* const flags = f.flags.data();
    const uint8_t* const topColour = f.topColour.data();
    const V roomEnd = static_cast<V>(std::min<uint32_t>(f.roomEnd, 255));
    // The top of vial i, kept per position or read when needed.
    const auto topOf = [&](int i) {
        if constexpr (kOneVector)
            return entry[P[i]].top;
        else
            return T[i];
    };
    // The queue is empty between slices.
    size_t front = 0;
    size_t back = 0;
    int64_t count = f.count;

    // Looks up and files queued children until at most `keep` are left.
    const auto drain = [&](int x, int y, size_t keep, int64_t& k) {
        // After the node limit the queue is emptied and nothing more is
        // queued, so the count alone ends this loop.
        while (((back - front) & ringMask) > keep) {
            const Child& ch = queue[front];
            const uint8_t* bytes = queueBytes + front * stride;
            front = (front + 1) & ringMask;
            if ((whole ? set.Find<16>(ch.hash, bytes, slot) : set.Find(ch.hash, bytes, slot)) !=
                kNoParent)
                continue;
            if (++count > run.limit) {
                run.limitHit = true;
                break;
            }
            const int cx = ch.merged ? x + 1 : x;
            const int cy = ch.merged ? y : y + 1;
            const uint32_t cid =
                whole ? store.Add<16>(cx, cy, bytes, ch.hash, ch.parent, ch.src, ch.dst,
                                      ch.wasSrc, ch.wasDst)
                      : store.Add(cx, cy, bytes, ch.hash, ch.parent, ch.src, ch.dst, ch.wasSrc,
                                  ch.wasDst);
            set.Insert(slot, ch.hash, cid);
            if (!ch.merged)
                ++k;
        }
        if (run.limitHit)
            front = back;
    };

    int y = f.y;
    int x = f.x;
    size_t at = f.at;
    int64_t k = f.k;
    bool paused = false;
    for (;;) {
        if (f.columnStart) {
            // Columns hold 0..N_NOTDECREASE non-merging moves; a search that
            // would need more is abandoned like one that reaches the node limit.
            if (y + 1 > GameSolver::N_NOTDECREASE) {
                *run.stop = true;
                run.cut = true;
                break;
            }
            store.EnsureColumn(y + 1);
            k = 0;
            x = 0;
            at = 0;
            f.columnStart = false;
        }
        for (; x < n && !run.limitHit; ++x, at = 0) {
            if (*run.stop) {
                run.cut = true;
                break;
            }
            // Children land in other cells, so this one does not grow here.
            const size_t cellSize = store.CellSize(x, y);
            for (; at < cellSize && !run.limitHit; ++at) {
                // A slice ends between two positions, its children all filed.
                if (spent >= budget) {
                    paused = true;
                    break;
                }
                ++spent;
                const uint32_t id = store.IdAt(x, y, at);
                codec.Decode(store.Record(id), P);
                const uint32_t hp = store.Hash(id);
                const bool hasEmpty = P[0] == 0;
                int touchedCount = 0;
                // Queues the child of pouring s into d.
                // Queues the child of pouring s into d; `drained` and
                // `intoEmpty`: the pour table rows of the source and of an
                // empty target for its colour. Everything read from P is read
                // before the child's bytes are written (they may alias it).
                const auto make = [&](int s, int d, const detail::VialTop st, uint32_t ks,
                                      const V* drained, const V* intoEmpty) {
                    const V ps = P[s];
                    const V pd = P[d];
                    const detail::VialEntry de = entry[pd];
                    const int amount = std::min(de.top.empty, st.topvol);
                    const bool merged = pd != 0 && de.top.empty >= st.topvol;
                    const V ns = drained[amount];
                    const V nd = pd == 0 ? intoEmpty[amount] : filledOf[pd * row + amount];
                    const uint32_t h = ks - de.key + entry[ns].key + entry[nd].key;
                    ++spent;
                    Child& ch = queue[back];
                    uint8_t* bytes = queueBytes + back * stride;
                    back = (back + 1) & ringMask;
                    V* c = sizeof(V) == 1 ? reinterpret_cast<V*>(bytes) : C;
                    if constexpr (kSmall) {
                        detail::PlaceChild(P, s, ns, d, nd, c, chunks);
                    } else {
                        // The child's canonical order: the drained vial moves
                        // down the order, the filled one up.
                        detail::CopyBytes(c, P, static_cast<size_t>(N) * sizeof(V));
                        int i = s;
                        while (i > 0 && c[i - 1] > ns) {
                            c[i] = c[i - 1];
                            --i;
                        }
                        c[i] = ns;
                        int j = (d >= i && d < s) ? d + 1 : d;
                        while (j + 1 < N && c[j + 1] < nd) {
                            c[j] = c[j + 1];
                            ++j;
                        }
                        c[j] = nd;
                    }
                    if constexpr (sizeof(V) > 1)
                        codec.Encode(c, bytes);
                    ch.parent = id;
                    ch.hash = h;
                    // Only the commuting test of small positions reads them
                    // (their numbers fit 16 bits).
                    ch.wasSrc = kSmall ? static_cast<uint16_t>(ps) : uint16_t{0};
                    ch.wasDst = kSmall ? static_cast<uint16_t>(pd) : uint16_t{0};
                    ch.src = static_cast<uint8_t>(s);
                    ch.dst = static_cast<uint8_t>(d);
                    ch.merged = merged;
                    set.Prefetch(h);
                    const size_t waiting = (back - front) & ringMask;
                    if (waiting > kRecordLag)
                        set.PrefetchRecord(queue[(back - 1 - kRecordLag) & ringMask].hash);
                };
                if constexpr (kSmall) {
                    // Sources and targets as bits, in index order. A vial
                    // equal to the one before it gives the same children, as
                    // source and as target (unless that one is the source).
                    uint32_t repeats = 0;
                    uint32_t filled = 0;
                    detail::VialBits(P, N, chunks, repeats, filled);
                    const uint32_t sources = filled & ~repeats;
                    // Sources with a target at all: another vial with room
                    // under their top colour, or an empty one unless they
                    // are of one colour.
                    uint32_t active = 0;
                    uint32_t intoEmpty = 0;
                    typedef uint8_t Bytes __attribute__((vector_size(16)));
                    typedef uint64_t Words __attribute__((vector_size(16)));
                    Bytes cv{};
                    uint32_t room = 0;
                    if constexpr (kOneVector) {
                        // Built in registers: 16 byte stores read back as one
                        // vector would stall on store forwarding.
                        uint64_t low = 0;
                        uint64_t high = 0;
                        for (int i = 0; i < 8; ++i) {
                            low |= static_cast<uint64_t>(topColour[P[i]]) << (8 * i);
                            high |= static_cast<uint64_t>(topColour[P[8 + i]]) << (8 * i);
                        }
                        const Bytes tops = reinterpret_cast<Bytes>(Words{low, high});
                        cv = tops & 0x7F;
                        Bytes pv;
                        std::memcpy(&pv, P, 16);
                        const uint32_t mine = (uint32_t{1} << N) - 1;
                        room =
                            detail::ByteBits((pv != Bytes{}) & (pv < (Bytes{} + roomEnd))) & mine;
                        intoEmpty = hasEmpty ? detail::ByteBits((tops & 0x80) != 0) & mine : 0;
                        active = intoEmpty;
                        // Once per top colour among the vials with room: every
                        // vial of that colour has another with room to pour
                        // into, but for a lone one with room itself.
                        for (uint32_t left = room; left != 0;) {
                            const uint32_t same =
                                detail::ByteBits(cv == (Bytes{} + cv[std::countr_zero(left)]));
                            const uint32_t withRoom = same & room;
                            active |= (withRoom & (withRoom - 1)) != 0 ? same : same & ~withRoom;
                            left &= ~withRoom;
                        }
                    } else {
                        // Vials that are not of one colour (they may pour into
                        // an empty one); an empty vial (no top run) adds
                        // nothing to colour 0's room.
                        uint32_t mixed = 0;
                        for (int i = 0; i < N; ++i) {
                            const V v = P[i];
                            const detail::VialTop t = entry[v].top;
                            const uint32_t fl = flags[v];
                            T[i] = t;
                            roomOf[t.topcol] |= (fl & 1) << i;
                            mixed |= (fl >> 1) << i;
                        }
                        intoEmpty = hasEmpty ? mixed : 0;
                        // Sources with a target at all: another vial with room
                        // under their top colour, or an empty one.
                        active = intoEmpty;
                        for (int i = 0; i < N; ++i) {
                            const bool other = (roomOf[T[i].topcol] & ~(uint32_t{1} << i)) != 0;
                            active |= static_cast<uint32_t>(other) << i;
                        }
                    }
                    // Moves that commute with the move b (from parent q) that
                    // made this position give children stored already: a
                    // move a on other vials was made from q too, and when
                    // q + a was expanded before this position (a merges and
                    // b does not, or both alike and a came first from q),
                    // q + a + b is in the set before these children would be
                    // looked up. Such children are not made; the states,
                    // their order and the answer stay the same.
                    const uint32_t q = store.Parent(id);
                    uint32_t changed = ~uint32_t{0};  // vials that b made
                    int bSrc = 0;
                    int bDst = 0;
                    bool bMerged = false;
                    V bs = 0, bd = 0, bns = 0, bnd = 0;
                    if (q != kNoParent) {
                        bSrc = store.MoveSrc(id);
                        bDst = store.MoveDst(id);
                        bs = static_cast<V>(store.WasSrc(id));
                        bd = static_cast<V>(store.WasDst(id));
                        const detail::VialTop ts = entry[bs].top;
                        const detail::VialTop td = entry[bd].top;
                        const int amount = std::min(td.empty, ts.topvol);
                        bMerged = bd != 0 && td.empty >= ts.topvol;
                        bns = drainedOf[bs * row + amount];
                        bnd = bd == 0 ? filledEmpty[ts.topcol * row + amount]
                                      : filledOf[bd * row + amount];
                        changed = detail::EqualBits(P, N, chunks, bns, bnd);
                    }
                    // Index in q of the first vial equal to P[i] (i the first
                    // of its run, P[i] not made by b).
                    const auto inParent = [&](int i) {
                        const V v = P[i];
                        return i - static_cast<int>(bns < v) - static_cast<int>(bnd < v) +
                               static_cast<int>(bs < v) + static_cast<int>(bd < v);
                    };
                    for (uint32_t left = sources & active; left != 0; left &= left - 1) {
                        const int s = std::countr_zero(left);
                        const detail::VialTop st = topOf(s);
                        const uint32_t self = uint32_t{1} << s;
                        // Never a one-colour vial into an empty one.
                        const uint32_t withRoom =
                            kOneVector ? detail::ByteBits(cv == (Bytes{} + cv[s])) & room
                                       : roomOf[st.topcol];
                        uint32_t targets =
                            (withRoom & ~self & ~(repeats & ~(self << 1))) | ((intoEmpty >> s) & 1);
                        if (targets == 0)
                            continue;
                        if ((changed & self) == 0) {
                            const int qs = inParent(s);
                            for (uint32_t t = targets & ~changed; t != 0; t &= t - 1) {
                                const int d = std::countr_zero(t);
                                const bool merged = P[d] != 0 && topOf(d).empty >= st.topvol;
                                bool earlier = merged && !bMerged;
                                if (merged == bMerged) {
                                    const int qd = P[d] == P[s] ? qs + 1 : inParent(d);
                                    earlier = qs < bSrc || (qs == bSrc && qd < bDst);
                                }
                                targets &= ~(static_cast<uint32_t>(earlier) << d);
                            }
                            if (targets == 0)
                                continue;
                        }
                        const uint32_t ks = hp - entry[P[s]].key;
                        const V* const drained = drainedOf + P[s] * row;
                        const V* const empty = filledEmpty + st.topcol * row;
                        for (; targets != 0; targets &= targets - 1)
                            make(s, std::countr_zero(targets), st, ks, drained, empty);
                    }
                    if constexpr (!kOneVector)
                        std::memset(roomOf, 0, roomBytes);
                } else {
                    // Empty vials sort first. The others are filed as targets
                    // by top colour (those with room), in index order.
                    for (int i = 0; i < N; ++i) {
                        const detail::VialTop t = entry[P[i]].top;
                        T[i] = t;
                        if (P[i] == 0 || t.empty == 0)
                            continue;
                        const int c = t.topcol;
                        next[i] = -1;
                        if (head[c] < 0) {
                            head[c] = i;
                            touched[touchedCount++] = c;
                        } else {
                            next[tail[c]] = i;
                        }
                        tail[c] = i;
                    }
                    for (int s = 0; s < N; ++s) {
                        if (P[s] == 0 || (s > 0 && P[s] == P[s - 1]))
                            continue;
                        const detail::VialTop st = T[s];
                        const bool single = st.empty + st.topvol == NV;
                        const uint32_t ks = hp - entry[P[s]].key;
                        int d = (hasEmpty && !single) ? 0 : head[st.topcol];
                        for (; d >= 0; d = (P[d] == 0) ? head[st.topcol] : next[d]) {
                            if (d == s)
                                continue;
                            if (d > 0 && P[d] == P[d - 1] && d - 1 != s)
                                continue;
                            make(s, d, st, ks, drainedOf + P[s] * row,
                                 filledEmpty + st.topcol * row);
                        }
                    }
                    for (int t = 0; t < touchedCount; ++t)
                        head[touched[t]] = -1;
                }
                if (((back - front) & ringMask) > kLag)
                    drain(x, y, kLag, k);
            }
            drain(x, y, 0, k);
            if (paused)
                break;
        }
        if (paused || run.cut || run.limitHit)
            break;
        if (store.CellSize(n, y) > 0 || k == 0)
            break;
        ++y;
        f.columnStart = true;
    }
    f.count = count;
    if (paused && !run.limitHit) {
        f.y = y;
        f.x = x;
        f.at = at;
        f.k = k;
        return false;
    }
    run.count = count;
    run.y = y;
    return true;
}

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
        base::log::Error("{}", text);
    result_.messages.push_back(std::move(text));
}

uint32_t GameSolver::rnd32() {
    // Two draws, 30 bits then 2 bits, make one full 32-bit key.
    const uint32_t high = impl_->rng() >> 2;
    const uint32_t low = impl_->rng() >> 30;
    return (high << 2) | low;
}

uint32_t GameSolver::Key(int32_t colour, int32_t slot) const {
    return hsh[static_cast<size_t>(colour) * NVOLUME + slot];
}

void GameSolver::SortNode(TNode& node, int32_t iLo, int32_t iHi) const {
    detail::ExactQuickSort(node.Vials.data(), iLo, iHi, solver::Compare);
}

uint32_t GameSolver::GetHash(const TNode& node) const {
    uint32_t h = 0;
    for (const TVial& v : node.Vials) {
        uint32_t k = 0;
        for (size_t j = 0; j < v.colors.size(); ++j)
            k ^= Key(v.colors[j], static_cast<int32_t>(j));
        h += detail::MixKey(k);
    }
    return h;
}

SolveResult GameSolver::Init(StructLevel& level, bool changeGlobal, std::string_view name) {
    if (BuildModel(level, changeGlobal, name))
        SolveMulti(globVialdef);
    return result_;
}

bool GameSolver::BuildModel(StructLevel& level, bool changeGlobal, std::string_view name) {
    impl_->search = nullptr;  // a search in slices under way is given up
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
        return false;
    }

    // The new model's figures first, from the record as given: a refusal
    // below leaves both the record and the last model untouched.
    std::map<int32_t, int32_t> number;
    int32_t emptyVials = 0;
    int32_t volume = 0;
    for (const Data& tube : level.data) {
        volume = std::max(volume, static_cast<int32_t>(tube.stick.size()));
        bool any = false;
        for (int32_t id : tube.stick) {
            if (id == kEmptySlot)
                continue;
            any = true;
            number.emplace(id, static_cast<int32_t>(number.size()) + 1);
        }
        if (!any)
            ++emptyVials;
    }
    const auto colours = static_cast<int32_t>(number.size());
    const auto vials = static_cast<int32_t>(level.data.size());
    if (!changeGlobal) {
        if (auto kept = CheckKeptStart(globVialdef, vials, volume, colours); !kept) {
            result_.outcome = SolveOutcome::Refused;
            result_.reason = kept.error();
            Emit(fmt::format("Level {} refused: {}", label, result_.reason));
            return false;
        }
    }

    // Colours renumbered 1..NCOLORS in order of first appearance, in place.
    for (Data& tube : level.data) {
        for (int32_t& id : tube.stick) {
            if (id != kEmptySlot)
                id = number[id];
        }
    }
    NEMPTYVIALS = emptyVials;
    NVOLUME = volume;
    NCOLORS = colours;
    // One vial per tube, in level order, so pos is the tube's index.
    NVIALS = vials;
    column = NVIALS;

    if (changeGlobal) {
        globVialdef.clear();
        for (const Data& tube : level.data)
            globVialdef.emplace_back(tube.stick.rbegin(), tube.stick.rend());
    }

    hsh.assign(static_cast<size_t>(NCOLORS + 1) * NVOLUME, 0);
    for (auto& key : hsh)
        key = rnd32();  // colour, then slot innermost
    return true;
}

void GameSolver::SolveMulti(const std::vector<std::vector<int32_t>>& def) {
    StartSearch(def, false);
    RunSearch(std::numeric_limits<int64_t>::max());
}

void GameSolver::StartSearch(const std::vector<std::vector<int32_t>>& def, bool presize) {
    const auto started = std::chrono::steady_clock::now();
    Impl& m = *impl_;
    // The figures and lines of this run only.
    result_ = {};
    nodesGenerated = 0;
    optimalMoves = 0;
    step.clear();
    const int N = NVIALS;
    const int NV = NVOLUME;
    assert(static_cast<int>(def.size()) == N && "SolveMulti needs the model of an Init");
    assert(hsh.size() == static_cast<size_t>(NCOLORS + 1) * NV &&
           "SolveMulti needs the keys of an Init");

    m.startDef = def;
    m.vials = N;
    m.colours1 = NCOLORS + 1;
    m.geo = detail::VialGeometry(
        NV, std::max(1, static_cast<int>(std::bit_width(static_cast<uint32_t>(NCOLORS)))));
    m.zob.assign(static_cast<size_t>(NV) * m.colours1, 0);
    for (int j = 0; j < NV; ++j) {
        for (int c = 0; c < m.colours1; ++c)
            m.zob[static_cast<size_t>(j) * m.colours1 + c] = Key(c, j);
    }

    int32_t blocks = 0;
    for (int i = 0; i < N; ++i)
        blocks += TVial(def[i], 0).VialBlocks();
    m.run = {};
    m.run.n = blocks - NCOLORS;
    m.run.limit = def_.maxNodes;
    m.run.stop = &stop;
    m.run.presize = presize;
    m.run.hugePages = def_.hugePages;
    m.run.blocks = blocks;
    std::vector<PackedVial> startVials(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i)
        startVials[i] = m.geo.Pack(def[i]);
    m.dict.Build(m.geo, startVials, NCOLORS, m.zob);
    m.frame.reset();
    const uint32_t words = m.dict.size();
    if (words <= 256) {
        m.codec = detail::PositionCodec(N, 8);
        // One 16-byte vector holds up to 16 vials (the shipped levels).
        // (and colours below 128, whose numbers leave a bit of a byte free).
        m.search = N <= 16 && NCOLORS < 128 ? &Impl::Search<uint8_t, true, 1>
                   : N <= detail::kLanes    ? &Impl::Search<uint8_t, true, 0>
                                            : &Impl::Search<uint8_t, false, 0>;
    } else {
        m.codec = detail::PositionCodec(N, static_cast<int>(std::bit_width(words - 1)));
        if (words <= 65536 && N <= detail::kLanes) {
            m.search = &Impl::Search<uint16_t, true, 0>;
        } else if (words <= 65536) {
            m.search = &Impl::Search<uint16_t, false, 0>;
        } else {
            m.search = &Impl::Search<uint32_t, false, 0>;
        }
    }
    m.run.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

GameSolver::Slice GameSolver::RunSearch(int64_t work) {
    Impl& m = *impl_;
    if (m.search == nullptr)
        return {true, 0};
    const auto started = std::chrono::steady_clock::now();
    Slice slice;
    slice.done = (m.*m.search)(m.run, work, slice.work);
    if (slice.done)
        FinishSearch();
    m.run.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (slice.done)
        result_.seconds = m.run.seconds;
    return slice;
}

void GameSolver::FinishSearch() {
    Impl& m = *impl_;
    const Impl::Run& run = m.run;
    m.search = nullptr;
    if (run.limitHit) {
        Emit(fmt::format("Node limit {} exceeded!", run.limit));
        stop = true;
    }
    const int64_t count = run.count;
    const int y = run.y;

    // A solved start ends the passes before the stop flag is looked at.
    if (!run.limitHit && !run.cut) {
        nodesGenerated = static_cast<int32_t>(count);
        Emit(fmt::format("{} nodes generated", count));
    } else {
        nodesGenerated = static_cast<int32_t>(std::min(count, run.limit));
    }
    // Without the walk-back a solved search has no answer text to write.
    if (std::string answer = OptimalSolutionMulti(run.blocks, y); !answer.empty())
        Emit(std::move(answer));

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
    if (!run.presize)
        m.lastCapacity = m.set.capacity();
    m.frame.reset();
}

bool GameSolver::Begin(StructLevel& level, std::string_view name) {
    if (!BuildModel(level, true, name))
        return false;
    StartSearch(globVialdef, true);
    return true;
}

GameSolver::Slice GameSolver::Continue(int64_t work) {
    return RunSearch(std::max<int64_t>(work, 1));
}

bool GameSolver::searching() const {
    return impl_->search != nullptr;
}

int64_t GameSolver::MostStepsPerPosition() const {
    return 1 + static_cast<int64_t>(NVIALS) * (NVOLUME + 1);
}

}  // namespace solver
