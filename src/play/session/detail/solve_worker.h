#pragma once
// One worker thread that judges one board at a time with its own solver,
// kept from board to board (its memory stays mapped). A newer board replaces
// one still waiting and ends the one being searched at its next slice, so a
// board the player has left never holds the thread up.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "level/struct_level.h"
#include "solver/game_solver.h"
#include "solver/solve_result.h"

namespace gameplay::detail {

class SolveWorker {
  public:
    // Called on the worker thread when a wanted board is judged.
    using Done = std::function<void(uint32_t serial, solver::SolveOutcome outcome)>;

    SolveWorker(const solver::GameSolverDef& def, int64_t sliceWork, Done done);
    // Ends the search under way at its next slice and joins the thread. Not
    // from inside a dispatcher action: an answer being posted waits for the
    // dispatcher's lock (the game destroys scene objects at the end of a
    // frame, never there).
    ~SolveWorker();
    SolveWorker(const SolveWorker&) = delete;
    SolveWorker& operator=(const SolveWorker&) = delete;

    // Judges `board` next; the answer for any earlier serial is no longer wanted.
    void Submit(uint32_t serial, StructLevel board);
    // No answer is wanted any more (the board changed to one judged at once).
    void Drop();

  private:
    struct Job {
        uint32_t serial = 0;
        StructLevel board;
    };
    void Run();

    const int64_t sliceWork_;
    const Done done_;
    solver::GameSolver solver_;  // used on the worker thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> waiting_;
    bool quit_ = false;
    std::atomic<uint32_t> wanted_{0};  // 0: none
    std::thread thread_;               // last: starts once the rest is built
};

}  // namespace gameplay::detail
