// How long `watersort-tools solve-list` takes to re-verify the shipped pack:
// every level re-solved through the developer tools' batch run (move counts
// only, as the command does), on every core the process may use.
// The goal is under 5 s on 2 cores: run it as `taskset -c 0,1 bench_devtools_solve_list`.
//
//   bench_devtools_solve_list [FOLDER] [--threads N]
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "devtools/dev_files.h"
#include "devtools/level_tools.h"

int main(int argc, char** argv) {
    namespace dt = gameplay::devtools;
    std::string folder = std::string(WATERSORT_ASSETS_DIR) + "/level";
    int threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            folder = a;
    }
    auto names = dt::ListFolder(folder);
    if (!names) {
        fmt::print(stderr, "{}\n", names.error());
        return 1;
    }
    std::vector<dt::NamedLevel> levels;
    for (const std::string& n : *names) {
        auto level = level::ReadLevelFile(std::filesystem::path(folder) / n);
        if (level)
            levels.push_back({n, std::move(*level)});
    }
    dt::BatchOptions options;
    options.threads = threads;
    options.walkBack = false;
    const size_t count = levels.size();
    const auto started = std::chrono::steady_clock::now();
    const dt::BatchRun run =
        dt::RunBatch(dt::BatchTool::PrintNewDesign, std::move(levels), {}, options);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fmt::print("solve-list over {} levels: {:.2f} s ({:.1f} levels/s), {} unsolved\n", count, s,
               static_cast<double>(count) / s, run.report.problems);
    return run.report.problems == 0 ? 0 : 1;
}
