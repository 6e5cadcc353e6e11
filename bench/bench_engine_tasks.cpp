// Cancelling a node's tasks among many pending ones (what a tube view does on
// every tap and rebuild): prints the cost of one CancelOwned with N other
// tasks pending. Indexed by owner, it stays flat as N grows; the old scan of
// every slot grew with N, so tap + rebuild repeated without a frame between
// grew quadratically (2,000 pairs 3.3 s, 8,000 pairs 30 s).
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

void BM_CancelOwnedAmongPending(benchmark::State& state) {
    const int pending = static_cast<int>(state.range(0));
    engine::Engine e;
    const engine::NodeId crowd = e.CreateNode("crowd"), tube = e.CreateNode("tube");
    for (int i = 0; i < pending; ++i)
        e.tasks().After(crowd, 1e6f, [] {});
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k)
            e.tasks().After(tube, 1.0f, [] {});
        benchmark::DoNotOptimize(e.tasks().CancelOwned(tube));
    }
    state.counters["cancels_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CancelOwnedAmongPending)->Arg(100)->Arg(2000)->Arg(8000)->Arg(32000);

// Many owners each cancelling its own: the whole run is linear in the owners.
void BM_CancelEveryOwner(benchmark::State& state) {
    const int owners = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<engine::NodeId> nodes;
    for (int i = 0; i < owners; ++i)
        nodes.push_back(e.CreateNode("n"));
    for (auto _ : state) {
        for (engine::NodeId n : nodes)
            e.tasks().After(n, 1.0f, [] {});
        for (engine::NodeId n : nodes)
            benchmark::DoNotOptimize(e.tasks().CancelOwned(n));
    }
    state.counters["ns_per_owner"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * owners,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CancelEveryOwner)->Arg(2000)->Arg(8000)->Arg(32000);

}  // namespace

BENCHMARK_MAIN();
