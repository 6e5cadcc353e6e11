// watersort-tools solve FILE... [--threads N] [--json]
// Solves level files (or every .json file of a folder) with the exact
// solver and prints, for each level in the order given, the solver's log
// lines, or one JSON record per level with --json.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"
#include "level/struct_level.h"
#include "solver/batch_solve.h"
#include "tools/tool_command.h"

namespace tools_app {
namespace {
// A namespace a command: the commands are compiled together in batches.
namespace solve_command {

namespace fs = std::filesystem;

// "Lv_2.json" before "Lv_10.json": digit runs compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
    // Two cursors walk both names together. Outside digit runs the characters compare one by one;
    // when both cursors stand on a digit, the whole runs compare at once. For "Lv_2.json" and
    // "Lv_10.json", "Lv_" matches, then "2" is shorter than "10", so the first name sorts first.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
            // Leading zeros are dropped so that length alone ranks numbers of different size, with
            // no conversion that a long run could overflow. "007" gives "7"; "000" gives an empty
            // string, which sorts below any other number.
            const size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
            const std::string ta = za == std::string::npos ? "" : na.substr(za);
            const std::string tb = zb == std::string::npos ? "" : nb.substr(zb);
            if (ta.size() != tb.size())
                return ta.size() < tb.size();
            if (ta != tb)
                return ta < tb;
            // Equal numbers may differ in length, as "02" and "2" do, so each cursor skips its own
            // run.
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // At least one name is used up here, and the one with less left comes first: "Lv" before
    // "Lv_2".
    return a.size() - i < b.size() - j;
}

// The level files named on the command line, folders expanded; false when
// one of them cannot be used (each problem is printed).
bool CollectFiles(const std::vector<std::string>& args, std::vector<fs::path>& files) {
    bool ok = true;
    for (const std::string& arg : args) {
        std::error_code ec;
        const fs::path p(arg);
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> found;
            for (const auto& e : fs::directory_iterator(p, ec)) {
                if (e.is_regular_file() && e.path().extension() == ".json")
                    found.push_back(e.path());
            }
            if (ec) {
                fmt::print(stderr, "solve: cannot read the folder {}: {}\n", arg, ec.message());
                ok = false;
                continue;
            }
            if (found.empty()) {
                fmt::print(stderr, "solve: the folder {} holds no level files (*.json)\n", arg);
                ok = false;
                continue;
            }
            // Sorting stays within one folder: the arguments keep their order, and a file named
            // twice is kept twice.
            std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
                return NaturalLess(a.filename().string(), b.filename().string());
            });
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(p, ec)) {
            // A file named directly is taken whatever its extension; the .json filter applies only
            // to folders.
            files.push_back(p);
        } else {
            fmt::print(stderr, "solve: {}: no such file or folder\n", arg);
            ok = false;
        }
    }
    return ok;
}

// `step` is in each record, null unless the level was solved, while `reason` is there only for a
// refused level, so a reader must test for it.
std::string JsonRecord(const std::string& file, const solver::SolveResult& r) {
    base::Json j;
    j["file"] = file;
    j["outcome"] = std::string(solver::OutcomeName(r.outcome));
    j["nodesGenerated"] = r.nodesGenerated;
    j["optimalMoves"] = r.optimalMoves;
    if (r.outcome == solver::SolveOutcome::Solved) {
        j["step"] = r.step;
    } else {
        j["step"] = nullptr;
    }
    if (r.outcome == solver::SolveOutcome::Refused)
        j["reason"] = r.reason;
    return j.dump();
}

std::string Clock(double seconds) {
    // Rounded to the nearest second before splitting, so 59.6 prints as 1:00 and 3725 as 1:02:05.
    const long s = static_cast<long>(seconds + 0.5);
    return s >= 3600 ? fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60)
                     : fmt::format("{}:{:02}", s / 60, s % 60);
}

// All files are read before any is solved, so one bad level ends the command with nothing solved,
// after each bad file has been reported. The results are then printed from the `progress`
// callback.
int Run(const std::vector<std::string>& args, int threads, bool json) {
    std::vector<fs::path> files;
    if (!CollectFiles(args, files))
        return kExitBadInput;
    std::vector<solver::BatchLevel> levels;
    bool ok = true;
    for (const fs::path& f : files) {
        auto level = level::ReadLevelFile(f);
        if (!level) {
            // The error names the file (escaped).
            fmt::print(stderr, "solve: not a level record: {}\n", level.error());
            ok = false;
            continue;
        }
        levels.push_back({f.string(), std::move(*level)});
    }
    if (!ok)
        return kExitBadInput;

    // The line is for a person watching: its control codes would clutter a redirected stderr, and
    // a single level has no progress to show.
    const bool showProgress = isatty(STDERR_FILENO) != 0 && levels.size() > 1;
    const auto started = std::chrono::steady_clock::now();
    // Set a second back so the first finished level passes the 100 ms test and draws the line at
    // once.
    auto lastShown = started - std::chrono::seconds(1);
    std::vector<bool> finished(levels.size(), false);
    std::vector<solver::SolveResult> kept(levels.size());
    size_t printed = 0;

    // Results are printed in the order given, as soon as every level before
    // them is done.
    const auto progress = [&](size_t index, const solver::SolveResult& r, size_t done) {
        // This state is changed without a lock, so calls to the callback must not overlap.
        finished[index] = true;
        kept[index] = r;
        std::string out;
        // If three levels finish in the order 2, 0, 1, the first call prints nothing, the second
        // prints level 0 and the third prints levels 1 and 2.
        while (printed < levels.size() && finished[printed]) {
            const std::string& name = levels[printed].name;
            if (json) {
                out += JsonRecord(name, kept[printed]) + "\n";
            } else {
                out += name + ":\n";
                for (const std::string& line : kept[printed].messages)
                    out += line + "\n";
            }
            // Lets go of a printed result, so only those waiting for an earlier level are kept.
            kept[printed] = {};
            ++printed;
        }
        const auto now = std::chrono::steady_clock::now();
        const bool redraw = showProgress && (now - lastShown > std::chrono::milliseconds(100) ||
                                             done == levels.size());
        // The progress line is cleared only to print over it.
        if (showProgress && (redraw || !out.empty()))
            std::fputs("\r\033[K", stderr);
        // Flushed before the progress line is drawn again, so on a shared terminal the results
        // land on the cleared line and not after the counter.
        if (!out.empty()) {
            std::fputs(out.c_str(), stdout);
            std::fflush(stdout);
        }
        if (showProgress && (redraw || !out.empty())) {
            if (redraw)
                lastShown = now;
            // The estimate assumes the rest go at the average pace so far: 8 of 20 levels in 2 s
            // is 4 levels/s, so the other 12 show as 0:03.
            const double elapsed = std::chrono::duration<double>(now - started).count();
            const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
            const double left = rate > 0 ? static_cast<double>(levels.size() - done) / rate : 0;
            fmt::print(stderr, "solved {}/{}  {:.1f} levels/s  about {} left", done, levels.size(),
                       rate, Clock(left));
            std::fflush(stderr);
        }
    };

    solver::BatchDef def;
    def.threads = threads;
    def.solver.writeLog = false;  // lines are printed here, grouped per level
    (void)solver::SolveBatch(levels, def, progress);
    if (showProgress)
        std::fputs("\r\033[K", stderr);
    // An unsolved or refused level shows in its output, not in the exit code.
    return kExitOk;
}

const bool registered = RegisterTool(
    "solve", "Solve level files (or folders of them) with the exact solver", [](CLI::App& cmd) {
        // CLI11 fills these in while parsing, after this function has returned, so they live on
        // the heap and the returned action shares ownership of them.
        auto files = std::make_shared<std::vector<std::string>>();
        auto threads = std::make_shared<int>(0);
        auto json = std::make_shared<bool>(false);
        cmd.add_option("FILE", *files, "Level files or folders of level files")->required();
        cmd.add_option("--threads", *threads, "Levels solved at once (default: one per core)")
            ->check(CLI::NonNegativeNumber);
        cmd.add_flag("--json", *json, "One JSON record per level instead of the log lines");
        return [files, threads, json] { return Run(*files, *threads, *json); };
    });

}  // namespace solve_command
}  // namespace
}  // namespace tools_app
