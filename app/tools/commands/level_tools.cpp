// The developer panel's level tools on the command line, for a level
// designer working on a folder in a terminal:
//   watersort-tools check-colours FILE...           colour counts above the capacity
//   watersort-tools solve-list FILE... [--write T]  every level re-solved on every core
//   watersort-tools convert TOOL [...]              the panel's converters
//   watersort-tools import FILE                     a flask collection into level files
// Exit codes: 0 all well, 1 levels reported or the run stopped, 2 bad input.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/resources.h"
#include "core/data_dir.h"
#include "devtools/dev_files.h"
#include "devtools/level_tools.h"
#include "level/struct_level.h"
#include "solver/batch_solve.h"
#include "tools/tool_command.h"

namespace tools_app {
namespace {
// A namespace a command: the commands are compiled together in batches.
namespace level_tools_command {

namespace fs = std::filesystem;
namespace dt = gameplay::devtools;

// Level files named on the command line, folders expanded (*.json and
// *.txt, in natural order); false when one cannot be used (each printed).
bool ReadLevels(const char* tool, const std::vector<std::string>& args,
                std::vector<dt::NamedLevel>& out) {
    // One bad argument does not end the pass: ok drops to false and both loops go on, so a single
    // run prints each unusable path and record. out may then hold the levels that did read; the
    // callers in this file drop them and return kExitBadInput.
    bool ok = true;
    std::vector<fs::path> files;
    for (const std::string& arg : args) {
        // The error_code overloads answer false for a path that cannot be looked up instead of
        // throwing, so a missing argument falls through to the last branch and is reported there.
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            auto names = dt::ListFolder(arg);
            if (!names) {
                fmt::print(stderr, "{}: {}\n", tool, names.error());
                ok = false;
                continue;
            }
            // Counted per folder, so a folder without level files is an error even when other
            // arguments gave some.
            size_t found = 0;
            for (const std::string& n : *names) {
                const fs::path p = fs::path(arg) / n;
                // The match is exact, so Lv_1.JSON in a folder is passed over. Subfolders are not
                // walked.
                if (p.extension() == ".json" || p.extension() == ".txt") {
                    files.push_back(p);
                    ++found;
                }
            }
            if (found == 0) {
                fmt::print(stderr, "{}: the folder {} holds no level files (*.json, *.txt)\n", tool,
                           arg);
                ok = false;
            }
        } else if (fs::is_regular_file(arg, ec)) {
            // A file named directly is taken whatever its extension; ReadLevelFile decides whether
            // it is a level.
            files.emplace_back(arg);
        } else {
            fmt::print(stderr, "{}: {}: no such file or folder\n", tool, arg);
            ok = false;
        }
    }
    // Reading starts once the arguments are expanded, so out follows the order of the command
    // line, and a file named twice is read and listed twice.
    for (const fs::path& f : files) {
        auto level = level::ReadLevelFile(f);
        if (!level) {
            fmt::print(stderr, "{}: not a level record: {}\n", tool, level.error());
            ok = false;
            continue;
        }
        out.push_back({f.string(), std::move(*level)});
    }
    return ok;
}

// The folder the tools write under: --data-dir, else the game's data folder.
std::optional<fs::path> DataDir(const char* tool, const std::string& option) {
    auto dir = core::ResolveDataDir(option);
    // The reason is printed here, so a caller that gets nullopt only has to return its exit code.
    if (!dir) {
        fmt::print(stderr, "{}: {}\n", tool, dir.error());
        return std::nullopt;
    }
    return *dir;
}

void PrintWritten(const dt::ToolReport& report) {
    for (const fs::path& f : report.written)
        fmt::print("wrote {}\n", f.string());
}

// A progress line on stderr for a terminal (or with --progress), redrawn at
// most ten times a second and cleared at the end.
class ProgressLine {
  public:
    // Whether to draw is settled once, here: with stderr sent to a file or a pipe and no
    // --progress, Show and the destructor write nothing, so no escape codes land in a log.
    ProgressLine(const char* what, bool forced)
        : what_(what), on_(forced || isatty(STDERR_FILENO) != 0) {}
    void Show(size_t done, size_t total) {
        if (!on_)
            return;
        const auto now = std::chrono::steady_clock::now();
        // The last call, with done equal to total, passes the throttle, so the final count is
        // drawn. With 3 of 10 done and 40 ms since the last draw the call returns; 10 of 10 after
        // the same 40 ms is shown.
        if (done != total && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        const double s = std::chrono::duration<double>(now - start_).count();
        // The carriage return goes back to the first column and the escape sequence clears to the
        // end of the line, so a shorter text leaves nothing of a longer one behind.
        fmt::print(stderr, "\r\033[K{} {}/{}  {:.1f} s", what_, done, total, s);
        std::fflush(stderr);
    }
    ~ProgressLine() {
        if (on_)
            std::fputs("\r\033[K", stderr);
    }

  private:
    // Not owned: the text must outlive the object, as a string literal does.
    const char* what_;
    bool on_;
    // Taken when the object is made, so the seconds shown count from there and not from the first
    // Show.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

// The initial values here are the defaults of the command line: an option that is not given leaves
// its field as it stands.
struct ColourOptions {
    std::vector<std::string> files;
    int capacity = 4;
};

// A single unusable file ends the command before any check, so the totals are printed only when
// the whole list was read.
int CheckColoursCommand(const ColourOptions& o) {
    std::vector<dt::NamedLevel> levels;
    if (!ReadLevels("check-colours", o.files, levels))
        return kExitBadInput;
    const dt::ToolReport report = dt::CheckColours(levels, o.capacity);
    for (const std::string& line : report.lines)
        fmt::print("{}\n", line);
    // The last row takes problems as a number of levels, at most one for each level: 12 levels
    // with 3 failing give 9 fine.
    fmt::print("{:<10} {:>8}\n{:<10} {:>8}\n{:<10} {:>8}\n", "checked", levels.size(), "failing",
               report.problems, "fine", levels.size() - static_cast<size_t>(report.problems));
    return report.problems > 0 ? kExitFailure : kExitOk;
}

struct SolveListOptions {
    std::vector<std::string> files;
    // 0 leaves the number to the solver; the option's check refuses negative numbers.
    int threads = 0;
    std::string write;  // "", "add-solution", "adventure"
    std::string dataDir;
    bool progress = false;
    bool quiet = false;
};

int SolveListCommand(const SolveListOptions& o) {
    std::vector<dt::NamedLevel> levels;
    if (!ReadLevels("solve-list", o.files, levels))
        return kExitBadInput;
    // Without --write these two stay as they are: the run only computes the table, and no data
    // folder is looked up, so a missing one cannot fail it.
    dt::BatchTool tool = dt::BatchTool::PrintNewDesign;
    fs::path dir;
    if (!o.write.empty()) {
        // The choice has two ways only and relies on the IsMember check of --write: any other text
        // would run as adventure. A new kind of write needs a branch here as well as a name there.
        tool = o.write == "add-solution" ? dt::BatchTool::AddSolution
                                         : dt::BatchTool::SwapLevelAdventure;
        // Resolved before the solving starts, so an unusable folder is reported at once and not
        // after a long run.
        auto d = DataDir("solve-list", o.dataDir);
        if (!d)
            return kExitFailure;
        dir = *d;
    }
    dt::BatchOptions options;
    options.threads = o.threads;
    options.walkBack = false;  // files written walk back anyway; a table needs only counts
    ProgressLine line("solved", o.progress);
    // The callback holds line by reference, so line has to be declared before the batch runs and
    // outlive it.
    options.progress = [&line](size_t done, size_t total) { line.Show(done, total); };
    // The clock starts after the files are read, so the seconds printed cover the batch alone.
    const auto started = std::chrono::steady_clock::now();
    // levels is moved from here on; later counts and names come from run.rows.
    const dt::BatchRun run = dt::RunBatch(tool, std::move(levels), dir, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    line.Show(run.rows.size(), run.rows.size());
    if (!o.quiet)
        fmt::print("{}", dt::BatchTable(run));
    size_t unsolved = 0;
    for (const dt::BatchRow& r : run.rows) {
        // Two outcomes count as success, a level solved now and one that was already solved. Each
        // other outcome is counted as unsolved and turns the exit code to 1, even if the batch
        // itself ran to its end.
        if (r.result.outcome != solver::SolveOutcome::Solved &&
            r.result.outcome != solver::SolveOutcome::AlreadySolved) {
            ++unsolved;
            // With --quiet no table was printed, so the unsolved levels are named here.
            if (o.quiet)
                fmt::print("{}: {}\n", r.name, solver::OutcomeName(r.result.outcome));
        }
    }
    fmt::print("{} levels in {:.2f} s on {} threads, {} unsolved, {} files written\n",
               run.rows.size(), seconds, solver::BatchThreads(o.threads, run.rows.size()), unsolved,
               run.report.written.size());
    // The totals are out by now, so a stopped run still shows how far it came. The reason is taken
    // from the last report line, which needs a stopped run to leave at least one.
    if (run.report.stopped) {
        fmt::print(stderr, "solve-list: {}\n", run.report.lines.back());
        return kExitFailure;
    }
    return unsolved > 0 ? kExitFailure : kExitOk;
}

// Shared by convert and import; import's command line fills only collection and dataDir, and its
// action sets tool.
struct ConvertOptions {
    std::string tool;
    // Optional, so that "not given" differs from 0: an unset bound is handed on unset, and the
    // converter's own range applies.
    std::optional<int> first, last;
    std::string collection;
    int levelStart = 1;
    std::vector<std::string> list;
    std::string dataDir;
    std::optional<uint32_t> seed;
};

// The end of each conversion: the report's lines go to stderr, the written paths and the totals to
// stdout, so the two can be redirected apart. A run that was not stopped but reported 2 problems
// still returns kExitFailure.
int Finish(const char* tool, const dt::ToolReport& report) {
    for (const std::string& line : report.lines)
        fmt::print(stderr, "{}\n", line);
    PrintWritten(report);
    fmt::print("{:<10} {:>8}\n{:<10} {:>8}\n{:<10} {:>8}\n", "written", report.written.size(),
               "reported", report.problems, "stopped", report.stopped ? "yes" : "no");
    if (report.stopped)
        fmt::print(stderr, "{}: stopped; the files written before stay\n", tool);
    return report.stopped || report.problems > 0 ? kExitFailure : kExitOk;
}

int ConvertCommand(const ConvertOptions& o) {
    // The name is looked up before anything is read or written. The names in the message below are
    // typed by hand, as is the help of TOOL, so a new converter has to be added to both.
    const auto tool = dt::ConverterByName(o.tool);
    if (!tool) {
        fmt::print(stderr,
                   "convert: unknown tool \"{}\" (SwapToRandomLevel, SwapSpecialLevel, "
                   "SwapNormalLevel, LocLevel, FixIndexLevel, SwapSTTLevel, SwapLevel)\n",
                   o.tool);
        return kExitBadInput;
    }
    dt::ConvertDef def;
    def.first = o.first;
    def.last = o.last;
    def.levelStart = o.levelStart;
    if (o.seed) {
        // The engine is shared, not copied into the lambda: each copy of def.random draws from the
        // same engine and carries the sequence on, where copied engines would repeat the same
        // numbers.
        auto engine = std::make_shared<std::mt19937>(*o.seed);
        def.random = [engine](int a, int b) {
            // Both ends are included, so (1, 3) gives 1, 2 or 3, and a must not be above b. The
            // standard fixes the engine's numbers but not how the distribution maps them, so one
            // seed may give other results with another standard library.
            return std::uniform_int_distribution<int>(a, b)(*engine);
        };
    }
    // These three converters work from a collection. Its text is read here and passed in def, so a
    // missing or unreadable file ends as bad input before the data folder is looked up.
    if (*tool == dt::Converter::SwapSpecialLevel || *tool == dt::Converter::SwapNormalLevel ||
        *tool == dt::Converter::SwapLevel) {
        if (o.collection.empty()) {
            fmt::print(stderr, "convert: {} needs --collection FILE\n", o.tool);
            return kExitBadInput;
        }
        auto text = base::resources::ReadFile(o.collection);
        if (!text) {
            fmt::print(stderr, "convert: {}\n", text.error());
            return kExitBadInput;
        }
        def.collectionText = std::move(*text);
    }
    if (*tool == dt::Converter::SwapSTTLevel) {
        if (o.list.empty()) {
            fmt::print(stderr, "convert: SwapSTTLevel needs --list FILE...\n");
            return kExitBadInput;
        }
        // All or nothing: one unreadable file in the list stops the conversion before it writes
        // anything.
        if (!ReadLevels("convert", o.list, def.list))
            return kExitBadInput;
    }
    auto dir = DataDir("convert", o.dataDir);
    if (!dir)
        return kExitFailure;
    return Finish("convert", dt::Convert(*tool, def, *dir));
}

// The initialiser runs before main and registers the command as a side effect; the constant is
// there only to make that call happen.
const bool registeredColours = RegisterTool(
    "check-colours",
    "Report levels where a colour occurs more often than a tube holds (the panel's colour check)",
    [](CLI::App& cmd) {
        // The parser writes into these fields after this setup function has returned, so they live
        // on the heap, and the returned action holds the pointer that keeps them alive until it
        // runs.
        auto o = std::make_shared<ColourOptions>();
        cmd.add_option("FILE", o->files, "Level files or folders of them")->required();
        // Both ends of the range are allowed; 0 is refused while parsing, before
        // CheckColoursCommand runs.
        cmd.add_option("--capacity", o->capacity, "Layers a tube holds (default 4)")
            ->check(CLI::Range(1, 64));
        return [o] { return CheckColoursCommand(*o); };
    });

const bool registeredSolveList = RegisterTool(
    "solve-list",
    "Re-solve a list of levels on every core and print a summary table; --write stores the "
    "results as the panel's Add solution or Adventure swap does",
    [](CLI::App& cmd) {
        auto o = std::make_shared<SolveListOptions>();
        cmd.add_option("FILE", o->files, "Level files or folders of them")->required();
        cmd.add_option("--threads", o->threads, "Levels solved at once (default: every core)")
            ->check(CLI::NonNegativeNumber);
        cmd.add_option("--write", o->write,
                       "add-solution: New/NewLevel/Lv_{no}.txt with each level's own solution; "
                       "adventure: New/Adventure/Easy/Lv_{position}.txt with the adventure kinds")
            ->check(CLI::IsMember({"add-solution", "adventure"}));
        cmd.add_option("--data-dir", o->dataDir, "Folder written under (default: the game's)");
        cmd.add_flag("--progress", o->progress, "Show the progress line even off a terminal");
        cmd.add_flag("--quiet", o->quiet, "Only the unsolved levels and the totals, no table");
        return [o] { return SolveListCommand(*o); };
    });

const bool registeredConvert = RegisterTool(
    "convert", "Run one of the panel's level converters into the data folder", [](CLI::App& cmd) {
        auto o = std::make_shared<ConvertOptions>();
        // The parser accepts any text here; ConvertCommand refuses an unknown name with its own
        // message and kExitBadInput.
        cmd.add_option("TOOL", o->tool,
                       "SwapToRandomLevel, SwapSpecialLevel, SwapNormalLevel, LocLevel, "
                       "FixIndexLevel, SwapSTTLevel or SwapLevel")
            ->required();
        cmd.add_option("--first", o->first, "First resource number (default: the tool's own)");
        cmd.add_option("--last", o->last, "Last resource number (default: the tool's own)");
        cmd.add_option("--collection", o->collection,
                       "Stage or flask collection file (a local file)");
        cmd.add_option("--level-start", o->levelStart, "First number of SwapNormalLevel");
        cmd.add_option("--list", o->list, "Level files of SwapSTTLevel");
        cmd.add_option("--seed", o->seed, "Seed of the random kinds (default: the clock)");
        cmd.add_option("--data-dir", o->dataDir, "Folder written under (default: the game's)");
        return [o] { return ConvertCommand(*o); };
    });

const bool registeredImport = RegisterTool(
    "import",
    "Convert a flask collection (a JSON list of levels) into __New/LevelMirvale2/Lv_{id}.txt",
    [](CLI::App& cmd) {
        auto o = std::make_shared<ConvertOptions>();
        cmd.add_option("FILE", o->collection, "The flask collection file")->required();
        cmd.add_option("--data-dir", o->dataDir, "Folder written under (default: the game's)");
        return [o] {
            // import is convert with the tool fixed. The name is set on a copy, so the parsed
            // options stay as the parser left them; range and seed stay unset.
            ConvertOptions c = *o;
            c.tool = "SwapLevel";
            return ConvertCommand(c);
        };
    });

}  // namespace level_tools_command
}  // namespace
}  // namespace tools_app
