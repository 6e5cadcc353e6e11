#pragma once
// Watches the settled boards of a level for a dead end: a board with no
// pour left is one at once; a board with pours left goes to the exact
// solver, bounded by a node limit, which can prove that none of them leads
// to the win. The solver runs on a worker thread whose answer comes back
// through the main-thread dispatcher, or, in a build without threads, in
// slices of bounded work, one a frame. A board left before its answer came
// is not judged further, and an answer for it is ignored (the board's serial
// tells). The worker's answers are bound to the watch's owner node: none
// lands once the owner is gone. A search that
// reaches its limit, a board with hidden layers and a board with the
// shorter extra tube are never called lost (their dead ends, no pour at
// all, still are).
//
// Verdicts are kept along the undo history (one per number of pours, with
// the exact board they were given for), so the newest board known winnable
// is at hand for an undo back to it, and a board seen again is not judged
// again.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/bind.h"
#include "play/model/board_verdict.h"
#include "play/model/undo_history.h"
#include "solver/solve_result.h"

namespace core {
class MainThreadDispatcher;
}
namespace solver {
class GameSolver;
}

namespace gameplay {

namespace detail {
class SolveWorker;
}

enum class DeadEndMode {
    Auto,    // the worker where there are threads; slices in the web build and headless
    Worker,  // a worker thread, the answer through the dispatcher
    Sliced,  // Step() does one slice a frame on the calling thread
};

struct DeadEndWatchDef {
    DeadEndMode mode = DeadEndMode::Auto;
    // Positions one judgement may store (about 35 bytes each); a board whose
    // search needs more is left unjudged.
    int32_t maxNodes = 1000000;
    // Search steps (a position expanded or a child made) of one slice: per
    // frame in sliced mode (about 0.6 ms on one desktop core), between two
    // checks whether the answer is still wanted on the worker.
    int64_t sliceWork = 10000;
    // Where the worker's answers go; null: core::MainThreadDispatcher::Instance().
    core::MainThreadDispatcher* dispatcher = nullptr;
    // The scene object that owns the watch (it must not outlive it): answers
    // arriving after it went are dropped. Worker mode needs one.
    engine::Owner owner;
};

// The mode Auto stands for in this build (Sliced without threads).
DeadEndMode ResolveDeadEndMode(DeadEndMode mode);

class DeadEndWatch {
  public:
    explicit DeadEndWatch(const DeadEndWatchDef& def = {});
    ~DeadEndWatch();
    DeadEndWatch(const DeadEndWatch&) = delete;
    DeadEndWatch& operator=(const DeadEndWatch&) = delete;

    // The settled board after `pours` steps of the undo history, its tubes
    // bottom slot first as shown (hidden markers included), `capacity` the
    // level's slots per tube. Verdicts of longer histories go (another line
    // of play). The same board at the same step keeps its verdict.
    void Observe(const std::vector<TubeState>& board, int pours, int capacity);
    // Forgets every board (a new level need not call it: its boards differ).
    void Reset();
    // Once a frame: in sliced mode one slice of the search under way.
    void Step();

    // The verdict of the board last observed, and its serial (a new one for
    // every board judged afresh).
    BoardVerdict verdict() const;
    uint32_t verdictSerial() const;
    int pours() const { return current_; }
    // The newest step at or before the current one whose board is known
    // winnable; none when no board of this line was proved winnable.
    std::optional<int> lastWinnable() const;

    DeadEndMode mode() const { return mode_; }
    bool judging() const { return verdict() == BoardVerdict::Judging; }
    // Search steps of the last slice Step() ran (sliced mode), and the most
    // one slice can spend: the slice's work plus one position's.
    int64_t lastSliceWork() const { return lastSliceWork_; }
    int64_t MostSliceWork() const;

  private:
    struct Entry {
        std::vector<TubeState> board;
        BoardVerdict verdict = BoardVerdict::Unknown;
        uint32_t serial = 0;
        bool seen = false;
    };
    void StartSearch(const std::vector<TubeState>& board);
    void StopSearch();
    void Deliver(uint32_t serial, solver::SolveOutcome outcome);

    DeadEndWatchDef def_;
    DeadEndMode mode_;
    std::vector<Entry> line_;  // by number of pours
    int current_ = -1;
    uint32_t nextSerial_ = 0;
    uint32_t searching_ = 0;  // serial of the board under search; 0: none
    int64_t lastSliceWork_ = 0;
    std::unique_ptr<solver::GameSolver> solver_;   // sliced mode
    std::unique_ptr<detail::SolveWorker> worker_;  // worker mode, made on first use
};

}  // namespace gameplay
