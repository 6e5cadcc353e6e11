#include "play/session/dead_end_watch.h"

#include <cassert>

#include "core/main_thread_dispatcher.h"
#include "play/session/detail/solve_worker.h"
#include "solver/game_solver.h"

namespace gameplay {

namespace {

solver::GameSolverDef SolverDef(const DeadEndWatchDef& def) {
    solver::GameSolverDef s;
    s.writeLog = false;  // a judgement is no error, and it may run off the main thread
    s.seed = 1;          // the same node counts, so the same verdicts, on every run
    s.maxNodes = def.maxNodes;
    s.walkBack = false;  // only whether there is a way, never which
    // Its searches are small to middling, where huge pages gain nothing, and
    // a slice must never pay for clearing 2 MiB at a first write.
    s.hugePages = false;
    return s;
}

BoardVerdict VerdictOf(solver::SolveOutcome outcome) {
    switch (outcome) {
        case solver::SolveOutcome::Solved:
        case solver::SolveOutcome::AlreadySolved:
            return BoardVerdict::Winnable;
        case solver::SolveOutcome::NoSolution:
            return BoardVerdict::Lost;
        default:
            return BoardVerdict::Unknown;  // the limit, or a board outside the model
    }
}

}  // namespace

DeadEndMode ResolveDeadEndMode(DeadEndMode mode) {
#ifdef __EMSCRIPTEN__
    (void)mode;
    return DeadEndMode::Sliced;  // the browser build runs the game without threads
#else
    return mode == DeadEndMode::Auto ? DeadEndMode::Worker : mode;
#endif
}

DeadEndWatch::DeadEndWatch(const DeadEndWatchDef& def)
    : def_(def), mode_(ResolveDeadEndMode(def.mode)) {
    assert(def.maxNodes > 0 && def.sliceWork > 0 && "a dead-end watch needs positive budgets");
}

DeadEndWatch::~DeadEndWatch() {
    worker_.reset();
}

void DeadEndWatch::Reset() {
    StopSearch();
    line_.clear();
    current_ = -1;
}

void DeadEndWatch::Observe(const std::vector<TubeState>& board, int pours, int capacity) {
    if (pours < 0)
        return;
    current_ = pours;
    line_.resize(static_cast<size_t>(pours) + 1);
    Entry& e = line_[static_cast<size_t>(pours)];
    if (e.seen && e.board == board) {
        // A board left while judged was given up: judge it again.
        if (e.verdict == BoardVerdict::Judging && searching_ != e.serial)
            StartSearch(board);
        return;
    }
    e.board = board;
    e.seen = true;
    e.serial = ++nextSerial_;
    e.verdict = QuickVerdict(board, capacity);
    if (e.verdict == BoardVerdict::Unknown && SolverCanJudge(board, capacity)) {
        StartSearch(board);
    } else {
        StopSearch();
    }
}

void DeadEndWatch::StartSearch(const std::vector<TubeState>& board) {
    Entry& e = line_[static_cast<size_t>(current_)];
    e.verdict = BoardVerdict::Judging;
    searching_ = e.serial;
    StructLevel level = SolverLevelOf(board);
    if (mode_ == DeadEndMode::Sliced) {
        if (!solver_)
            solver_ = std::make_unique<solver::GameSolver>(SolverDef(def_));
        if (!solver_->Begin(level))
            Deliver(e.serial, solver_->lastResult().outcome);
        return;
    }
    if (!worker_) {
        core::MainThreadDispatcher* dispatcher =
            def_.dispatcher != nullptr ? def_.dispatcher : &core::MainThreadDispatcher::Instance();
        worker_ = std::make_unique<detail::SolveWorker>(
            SolverDef(def_), def_.sliceWork,
            [this, dispatcher, owner = def_.owner](uint32_t serial, solver::SolveOutcome outcome) {
                // Never run on the worker: dropped while the dispatcher is not
                // running, and once the owner (so this watch) is gone.
                dispatcher->RunOnMainThread(owner,
                                            [this, serial, outcome] { Deliver(serial, outcome); });
            });
    }
    worker_->Submit(e.serial, std::move(level));
}

void DeadEndWatch::StopSearch() {
    searching_ = 0;
    if (worker_)
        worker_->Drop();
}

void DeadEndWatch::Step() {
    lastSliceWork_ = 0;
    if (mode_ != DeadEndMode::Sliced || searching_ == 0 || !solver_ || !solver_->searching())
        return;
    const solver::GameSolver::Slice slice = solver_->Continue(def_.sliceWork);
    lastSliceWork_ = slice.work;
    if (slice.done)
        Deliver(searching_, solver_->lastResult().outcome);
}

void DeadEndWatch::Deliver(uint32_t serial, solver::SolveOutcome outcome) {
    if (serial == 0 || serial != searching_ || current_ < 0)
        return;  // the answer for a board the player has left
    searching_ = 0;
    Entry& e = line_[static_cast<size_t>(current_)];
    if (e.serial == serial && e.verdict == BoardVerdict::Judging)
        e.verdict = VerdictOf(outcome);
}

BoardVerdict DeadEndWatch::verdict() const {
    return current_ < 0 ? BoardVerdict::Unknown : line_[static_cast<size_t>(current_)].verdict;
}

uint32_t DeadEndWatch::verdictSerial() const {
    return current_ < 0 ? 0 : line_[static_cast<size_t>(current_)].serial;
}

std::optional<int> DeadEndWatch::lastWinnable() const {
    for (int i = current_; i >= 0; --i) {
        const BoardVerdict v = line_[static_cast<size_t>(i)].verdict;
        if (v == BoardVerdict::Winnable || v == BoardVerdict::Won)
            return i;
    }
    return std::nullopt;
}

int64_t DeadEndWatch::MostSliceWork() const {
    const int64_t position = solver_ ? solver_->MostStepsPerPosition() : 0;
    return def_.sliceWork + position;
}

}  // namespace gameplay
