#include "solver/batch_solve.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace solver {

int BatchThreads(int threads, size_t levels) {
    int n = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    n = std::max(n, 1);
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(n), std::max<size_t>(levels, 1)));
}

std::vector<SolveResult> SolveBatch(std::vector<BatchLevel>& levels, const BatchDef& def,
                                    const BatchProgress& progress) {
    std::vector<SolveResult> results(levels.size());
    std::atomic<size_t> nextLevel{0};
    std::mutex lock;
    size_t done = 0;
    const auto work = [&] {
        GameSolver solver(def.solver);
        for (size_t i = nextLevel++; i < levels.size(); i = nextLevel++) {
            results[i] = solver.Init(levels[i].level, true, levels[i].name);
            std::lock_guard guard(lock);
            ++done;
            if (progress)
                progress(i, results[i], done);
        }
    };
    const int n = BatchThreads(def.threads, levels.size());
    std::vector<std::thread> workers;
    for (int t = 1; t < n; ++t)
        workers.emplace_back(work);
    work();
    for (auto& w : workers)
        w.join();
    return results;
}

}  // namespace solver
