// watersort-tools generate --out DIR --count N --seed S [--threads N] [--candidates K] [--chart
// FILE] Writes the level pack Lv_1.json .. Lv_N.json, every level solved by the exact solver before
// it is written, and an SVG chart of the pack.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "level/struct_level.h"
#include "tools/level_generator.h"
#include "tools/pack_chart.h"
#include "tools/tool_command.h"

namespace tools_app {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::string out;
    int count = 1900;
    uint64_t seed = 1;
    int threads = 0;
    int candidates = 6;
    std::string chart;
};

int Run(const Options& o) {
    std::error_code ec;
    fs::create_directories(o.out, ec);
    if (ec) {
        fmt::print(stderr, "generate: cannot create the folder {}: {}\n", o.out, ec.message());
        return kExitFailure;
    }
    tools::GenerateDef def;
    def.count = o.count;
    def.seed = o.seed;
    def.threads = o.threads;
    def.candidates = o.candidates;
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    const auto started = std::chrono::steady_clock::now();
    auto lastShown = started - std::chrono::seconds(1);
    const auto progress = [&](size_t done, size_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (!showProgress || (now - lastShown < std::chrono::milliseconds(200) && done != total))
            return;
        lastShown = now;
        const double elapsed = std::chrono::duration<double>(now - started).count();
        const double left =
            done > 0 ? elapsed * static_cast<double>(total - done) / static_cast<double>(done) : 0;
        fmt::print(stderr, "\r\033[Kgenerated {}/{}  about {:.0f} s left", done, total, left);
        std::fflush(stderr);
    };
    const auto pack = tools::GeneratePack(def, progress);
    if (showProgress)
        std::fputs("\r\033[K", stderr);

    for (size_t i = 0; i < pack.size(); ++i) {
        const fs::path file = fs::path(o.out) / fmt::format("Lv_{}.json", i + 1);
        if (auto ok = level::WriteLevelFile(file, pack[i].level); !ok) {
            fmt::print(stderr, "generate: {}\n", ok.error());
            return kExitFailure;
        }
    }
    const std::string chart = o.chart.empty() ? (fs::path(o.out) / "pack.svg").string() : o.chart;
    std::ofstream(chart) << tools::PackChartSvg(pack);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fmt::print("wrote {} levels to {} and the chart {} in {:.1f} s\n", pack.size(), o.out, chart,
               seconds);
    return kExitOk;
}

const bool registered = RegisterTool(
    "generate", "Generate the level pack, every level proven solvable", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("--out", o->out, "Folder for Lv_1.json .. Lv_N.json")->required();
        cmd.add_option("--count", o->count, "Levels in the pack")->check(CLI::PositiveNumber);
        cmd.add_option("--seed", o->seed, "Seed: the same seed gives the same pack");
        cmd.add_option("--threads", o->threads, "Levels generated at once (default: one per core)")
            ->check(CLI::NonNegativeNumber);
        cmd.add_option("--candidates", o->candidates, "Solved candidates drawn per level")
            ->check(CLI::PositiveNumber);
        cmd.add_option("--chart", o->chart, "SVG chart of the pack (default: OUT/pack.svg)");
        return [o] { return Run(*o); };
    });

}  // namespace
}  // namespace tools_app
