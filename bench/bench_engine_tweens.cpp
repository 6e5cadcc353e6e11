// Frame cost of the engine with many running tweens and behaviours: prints
// tween updates per second and frames per second for a tree of 1000 nodes.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

struct Mover : engine::Behaviour {
    void Update(float dt) override {
        engine::Node* n = engine().TryGet(node());
        n->rotation += 10.0f * dt;
    }
};

void BM_TweenFrames(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<engine::NodeId> nodes;
    for (int i = 0; i < count; ++i) {
        engine::NodeId n = e.CreateNode(engine::NodeDef{.name = "n", .image = engine::Image{}});
        e.AddBehaviour<Mover>(n);
        nodes.push_back(n);
    }
    auto restart = [&] {
        for (engine::NodeId n : nodes)
            e.tweens().MoveLocalX(n, 100.0f, 1e6f);
    };
    restart();
    for (auto _ : state) {
        e.Step(1.0f / 60.0f);
    }
    state.counters["tween_updates_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TweenFrames)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
