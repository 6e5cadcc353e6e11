#include "play/session/detail/solve_worker.h"

namespace gameplay::detail {

SolveWorker::SolveWorker(const solver::GameSolverDef& def, int64_t sliceWork, Done done)
    : sliceWork_(sliceWork), done_(std::move(done)), solver_(def), thread_([this] { Run(); }) {}

SolveWorker::~SolveWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        waiting_.reset();
    }
    wanted_.store(0);
    wake_.notify_all();
    thread_.join();
}

void SolveWorker::Submit(uint32_t serial, StructLevel board) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = Job{serial, std::move(board)};
        wanted_.store(serial);
    }
    wake_.notify_all();
}

void SolveWorker::Drop() {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.reset();
    wanted_.store(0);
}

void SolveWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || waiting_.has_value(); });
            if (quit_)
                return;
            job = std::move(*waiting_);
            waiting_.reset();
        }
        if (wanted_.load() != job.serial || !solver_.Begin(job.board)) {
            if (wanted_.load() == job.serial)
                done_(job.serial, solver_.lastResult().outcome);
            continue;
        }
        // Slices only so that a board no longer wanted is given up soon.
        bool done = false;
        while (!done && wanted_.load() == job.serial)
            done = solver_.Continue(sliceWork_).done;
        if (done && wanted_.load() == job.serial)
            done_(job.serial, solver_.lastResult().outcome);
    }
}

}  // namespace gameplay::detail
