// How long the dead-end watch takes to judge a board after a pour, on the
// big levels of the shipped pack (14 and 15 tubes): the ten hardest and
// twenty more drawn at random, each played along random pours from its start
// until no pour is left (at most 40 pours), every settled board judged.
//
//   bench_gameplay_dead_end [--levels N] [--seed S] [--plays P]
//
// Printed per verdict: boards, search time on one core (the slices run back
// to back, as the worker runs them), positions stored, and the frames the
// sliced mode needs at its work per frame; then the longest single slice
// (what one frame of the web build pays) and the worker's time from the
// settled board to the answer on the main thread (the dispatcher polled
// every 1 ms, as frames would).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/main_thread_dispatcher.h"
#include "level/pour_rule.h"
#include "level/struct_level.h"
#include "play/session/dead_end_watch.h"
#include "solver/game_solver.h"

namespace {

using Clock = std::chrono::steady_clock;
using gameplay::BoardVerdict;
using level::Tube;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::vector<gameplay::TubeState> Board(const std::vector<Tube>& tubes, int capacity) {
    std::vector<gameplay::TubeState> b;
    for (const Tube& t : tubes)
        b.push_back({t, level::IsFinishedTube(t, capacity)});
    return b;
}

std::vector<level::Move> LegalMoves(const std::vector<Tube>& tubes, int capacity) {
    std::vector<level::Move> out;
    for (int s = 1; s <= static_cast<int>(tubes.size()); ++s) {
        for (int t = 1; t <= static_cast<int>(tubes.size()); ++t) {
            std::vector<Tube> copy = tubes;
            if (s != t && level::ApplyMove(copy, capacity, {s, t}))
                out.push_back({s, t});
        }
    }
    return out;
}

struct Sample {
    double ms = 0;
    int64_t frames = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    int randomLevels = 20;
    int plays = 2;
    uint32_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--levels")
            randomLevels = std::atoi(argv[i + 1]);
        else if (a == "--seed")
            seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (a == "--plays")
            plays = std::atoi(argv[i + 1]);
    }
    const gameplay::DeadEndWatchDef def;  // the game's budgets
    fmt::print("node limit {}, {} search steps a slice\n", def.maxNodes, def.sliceWork);

    // The big levels: the ten with the largest recorded searches, then some at random.
    std::vector<std::pair<int32_t, StructLevel>> big;
    for (int no = 1; no <= 1900; ++no) {
        auto lv = level::LoadPackedLevel(no);
        if (lv && lv->data.size() >= 14)
            big.emplace_back(lv->nodesGenerated, std::move(*lv));
    }
    if (big.empty()) {
        fmt::print(stderr, "no level of 14 tubes or more under the assets root\n");
        return 1;
    }
    std::sort(big.begin(), big.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::mt19937 rng(seed);
    std::vector<StructLevel> levels;
    for (size_t i = 0; i < std::min<size_t>(10, big.size()); ++i)
        levels.push_back(big[i].second);
    for (int i = 0; i < randomLevels && big.size() > 10; ++i)
        levels.push_back(big[10 + rng() % (big.size() - 10)].second);

    std::map<BoardVerdict, std::vector<Sample>> byVerdict;
    double longestSlice = 0;
    std::vector<double> sliceMs;
    std::vector<std::vector<Tube>> workerBoards;  // a few of every play, for the worker's figures
    std::vector<int> workerCapacity;
    gameplay::DeadEndWatchDef sliced = def;
    sliced.mode = gameplay::DeadEndMode::Sliced;
    for (const StructLevel& lv : levels) {
        const int capacity = level::CapacityOf(lv);
        for (int p = 0; p < plays; ++p) {
            gameplay::DeadEndWatch watch(sliced);
            std::vector<Tube> board = level::BoardFromLevel(lv);
            for (int pours = 0; pours <= 40; ++pours) {
                const auto started = Clock::now();
                watch.Observe(Board(board, capacity), pours, capacity);
                Sample s;
                while (watch.judging()) {
                    const auto slice = Clock::now();
                    watch.Step();
                    sliceMs.push_back(Ms(Clock::now() - slice));
                    longestSlice = std::max(longestSlice, sliceMs.back());
                    ++s.frames;
                }
                s.ms = Ms(Clock::now() - started);
                byVerdict[watch.verdict()].push_back(s);
                if (pours % 8 == 0) {
                    workerBoards.push_back(board);
                    workerCapacity.push_back(capacity);
                }
                const std::vector<level::Move> legal = LegalMoves(board, capacity);
                if (legal.empty())
                    break;
                (void)level::ApplyMove(board, capacity, legal[rng() % legal.size()]);
            }
        }
    }

    fmt::print("{} levels of 14-15 tubes, {} random plays each\n", levels.size(), plays);
    fmt::print("{:<10} {:>7} {:>10} {:>10} {:>10} {:>12} {:>12}\n", "verdict", "boards",
               "median ms", "p90 ms", "max ms", "p90 frames", "max frames");
    for (const auto& [verdict, samples] : byVerdict) {
        std::vector<double> ms, frames;
        for (const Sample& s : samples) {
            ms.push_back(s.ms);
            frames.push_back(static_cast<double>(s.frames));
        }
        fmt::print("{:<10} {:>7} {:>10.2f} {:>10.2f} {:>10.2f} {:>12.0f} {:>12.0f}\n",
                   gameplay::VerdictName(verdict), samples.size(), Percentile(ms, 0.5),
                   Percentile(ms, 0.9), Percentile(ms, 1.0), Percentile(frames, 0.9),
                   Percentile(frames, 1.0));
    }
    fmt::print(
        "slices (what one frame of the sliced mode pays): {}, median {:.2f} ms, p99 {:.2f} ms, "
        "p99.9 {:.2f} ms, longest {:.2f} ms\n",
        sliceMs.size(), Percentile(sliceMs, 0.5), Percentile(sliceMs, 0.99),
        Percentile(sliceMs, 0.999), longestSlice);

    // The worker: from the settled board to the verdict on the main thread.
    core::MainThreadDispatcher dispatcher;
    dispatcher.SetReady(true);
    gameplay::DeadEndWatchDef worker = def;
    worker.mode = gameplay::DeadEndMode::Worker;
    worker.dispatcher = &dispatcher;
    gameplay::DeadEndWatch watch(worker);
    std::vector<double> latency;
    for (size_t i = 0; i < workerBoards.size(); ++i) {
        watch.Reset();
        const auto started = Clock::now();
        watch.Observe(Board(workerBoards[i], workerCapacity[i]), 0, workerCapacity[i]);
        while (watch.judging()) {
            dispatcher.Update(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        latency.push_back(Ms(Clock::now() - started));
    }
    fmt::print(
        "worker, {} boards: settled board to answer median {:.1f} ms, p90 {:.1f} ms, max "
        "{:.1f} ms\n",
        latency.size(), Percentile(latency, 0.5), Percentile(latency, 0.9),
        Percentile(latency, 1.0));
    return 0;
}
