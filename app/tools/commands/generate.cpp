// watersort-tools generate --out DIR --count N --seed S [--threads N] [--candidates K] [--chart
// FILE] Writes the level pack Lv_1.json .. Lv_N.json, every level solved by the exact solver before
// it is written, and SVG charts of the pack and of its first 200 levels.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "base/escape.h"
#include "base/result.h"
#include "level/struct_level.h"
#include "tools/level_generator.h"
#include "tools/pack_chart.h"
#include "tools/tool_command.h"

namespace tools_app {
namespace {
// A namespace a command: the commands are compiled together in batches.
namespace generate_command {

namespace fs = std::filesystem;

struct Options {
    std::string out;
    int count = 1900;
    uint64_t seed = 1;
    int threads = 0;
    int candidates = 8;
    std::string chart;
};

// Levels in the chart of the pack's start.
constexpr size_t kStartLevels = 200;
// Far above the shipped pack (1900), far below what memory and time allow.
constexpr int kMaxCount = 100000;

// The chart and its _start sibling, both in the folder the chart names; an
// error for a name that is a folder or not a plain file (a device, a pipe).
base::Result<std::pair<fs::path, fs::path>> ChartFiles(const Options& o) {
    const fs::path chart = o.chart.empty() ? fs::path(o.out) / "pack.svg" : fs::path(o.chart);
    std::error_code ec;
    if (!chart.has_filename() || fs::is_directory(chart, ec))
        return base::MakeError("--chart " + base::EscapePath(chart) +
                               " is a folder; name a file, e.g. " +
                               base::EscapePath(chart / "pack.svg"));
    fs::path start =
        chart.parent_path() / (chart.stem().string() + "_start" + chart.extension().string());
    // A FIFO in the way would block the write: both names are looked at.
    for (const fs::path& p : {chart, start}) {
        const auto st = fs::symlink_status(p, ec);
        if (fs::exists(st) && !fs::is_regular_file(st))
            return base::MakeError("--chart: " + base::EscapePath(p) +
                                   " is not a plain file; name a file in a folder");
    }
    return std::pair{chart, start};
}

// Every byte checked: a full disk or a missing folder is an error, not "wrote".
base::Result<void> WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return base::MakeError("cannot create " + base::EscapePath(file));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    out.close();
    if (out.fail())
        return base::MakeError("cannot write " + base::EscapePath(file) + " (disk full?)");
    return {};
}

// The curve's figures for docs/levels.md: means per range of levels, the
// steps between neighbours, where each colour count starts, the shapes of
// the long run and how the hidden levels stand against their neighbours.
void PrintCurve(const std::vector<tools::GeneratedLevel>& pack) {
    const int n = static_cast<int>(pack.size());
    const int bounds[] = {1, 21, tools::FirstLevelWithColours(12), 300, 1000, 1500, 1901};
    for (size_t r = 0; r + 1 < std::size(bounds); ++r) {
        const int lo = bounds[r], hi = std::min(n, bounds[r + 1] - 1);
        if (lo > hi)
            break;
        double d = 0, m = 0, f = 0, s = 0, miss = 0;
        for (int i = lo; i <= hi; ++i) {
            const auto& g = pack[i - 1];
            d += g.difficulty;
            m += g.level.optimalMoves;
            f += g.forcedShare;
            s += g.level.nodesGenerated;
            miss += std::abs(g.difficulty - g.target);
        }
        const double k = hi - lo + 1;
        fmt::print(
            "levels {}-{}: difficulty {:.1f}, optimal moves {:.1f}, forced {:.0f}%, states "
            "{:.0f}, off target {:.2f}\n",
            lo, hi, d / k, m / k, 100 * f / k, s / k, miss / k);
    }
    double most = 0, sum = 0;
    int at = 0;
    for (int i = 2; i < n; ++i) {  // level 1 is the one-pour lesson
        const double step = std::abs(pack[i].difficulty - pack[i - 1].difficulty);
        sum += step;
        if (step > most)
            most = step, at = i + 1;
    }
    if (n > 2)
        fmt::print(
            "from level 2 on, neighbours differ by {:.2f} on average, {:.2f} at most "
            "(levels {}-{})\n",
            sum / (n - 2), most, at - 1, at);
    std::string firsts;
    for (int c = 1, i = 0; i < n; ++i) {
        const int have = tools::ShapeOf(pack[i].level).colours;
        if (have > c && have <= c + 1)  // the ramp; a narrow level ahead of it is not a start
            firsts += fmt::format(" {}:{}", have, i + 1), c = have;
    }
    fmt::print("first level with N colours (N:level):{}\n", firsts);
    std::map<std::pair<int, int>, int> shapes;
    for (int i = tools::FirstLevelWithColours(12); i <= n; ++i) {
        const auto s = tools::ShapeOf(pack[i - 1].level);
        ++shapes[{s.colours, s.empties}];
    }
    std::string mix;
    for (const auto& [s, k] : shapes)
        mix += fmt::format(" {}/{}: {}", s.first, s.second, k);
    if (!shapes.empty())
        fmt::print("shapes from level {} (colours/empty tubes):{}\n",
                   tools::FirstLevelWithColours(12), mix);
    // Each hidden level against the mean of the two levels either side.
    double hiddenOff = 0;
    int hidden = 0;
    for (int i = 2; i + 2 < n; ++i) {
        if (pack[i].level.typeLevel != TypeLevel::Hiden)
            continue;
        const double around = (pack[i - 2].difficulty + pack[i - 1].difficulty +
                               pack[i + 1].difficulty + pack[i + 2].difficulty) /
                              4;
        hiddenOff += pack[i].difficulty - around;
        ++hidden;
    }
    if (hidden > 0)
        fmt::print("{} hidden levels, {:+.2f} against their neighbours on average\n", hidden,
                   hiddenOff / hidden);
}

int Run(const Options& o) {
    // Checked before the long generation, so a wrong name costs nothing.
    const auto charts = ChartFiles(o);
    if (!charts) {
        fmt::print(stderr, "generate: {}\n", charts.error());
        return kExitBadInput;
    }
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
    const auto& [chart, start] = *charts;
    // The start of the pack on its own: the ramp is a sliver of the whole.
    for (const auto& [file, first] :
         {std::pair{chart, size_t{0}}, std::pair{start, kStartLevels}}) {
        if (auto ok = WriteText(file, tools::PackChartSvg(pack, first)); !ok) {
            fmt::print(stderr, "generate: the levels are written, the chart is not: {}\n",
                       ok.error());
            return kExitFailure;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    PrintCurve(pack);
    fmt::print("wrote {} levels to {} and the charts {} and {} in {:.1f} s\n", pack.size(), o.out,
               chart.string(), start.string(), seconds);
    return kExitOk;
}

const bool registered = RegisterTool(
    "generate", "Generate the level pack, every level proven solvable", [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("--out", o->out, "Folder for Lv_1.json .. Lv_N.json")->required();
        cmd.add_option("--count", o->count, "Levels in the pack (1 to 100000)")
            ->check(CLI::Validator(
                [](std::string& v) -> std::string {
                    int n = 0;
                    if (!CLI::detail::lexical_cast(v, n) || n < 1 || n > kMaxCount)
                        return "the count is a whole number of levels from 1 to " +
                               std::to_string(kMaxCount) + ", not " + v;
                    return {};
                },
                "1..100000"));
        cmd.add_option("--seed", o->seed, "Seed: the same seed gives the same pack");
        cmd.add_option("--threads", o->threads, "Levels generated at once (default: one per core)")
            ->check(CLI::NonNegativeNumber);
        cmd.add_option("--candidates", o->candidates,
                       "Solved candidates drawn per level before the plan's scale (the long "
                       "run draws 3 or 4 times as many, tight three-empty boards 3/8 as many)")
            ->check(CLI::PositiveNumber);
        cmd.add_option("--chart", o->chart,
                       "SVG chart of the pack (default: OUT/pack.svg); the first levels go to "
                       "the same name with _start");
        return [o] { return Run(*o); };
    });

}  // namespace generate_command
}  // namespace
}  // namespace tools_app
