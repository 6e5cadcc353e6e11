#include "solver/batch_solve.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace solver {

namespace {

// The cores this process may run on (taskset, a container's CPU set), not
// the machine's: more workers than cores only share their caches.
int UsableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

int BatchThreads(int threads, size_t levels) {
    int n = threads > 0 ? threads : UsableCores();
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
