/*
 * Checks, solves and converts puzzle levels in bulk, gathering what happened in a ToolReport. The
 * colour check counts ids per level and only reports. RunBatch hands the whole list to the solver
 * first, then walks the results in input order to fill rows, adjust records and write files.
 * Convert takes its levels from numbered resources, a given list or collection text, and changes
 * each record before writing it. Both go through WriteLevelUnder, and a failed write stops the run
 * while files already written stay on disk.
 */
#include "devtools/level_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

#include "base/log.h"
#include "base/resources.h"
#include "devtools/dev_files.h"
#include "devtools/imported_levels.h"
#include "solver/batch_solve.h"

namespace gameplay::devtools {

namespace fs = std::filesystem;

// Logs before moving the text into the report, because the string is empty or unspecified after
// the move. Every line goes out at error level, including plain progress lines such as those of
// AddSolution.
void ToolReport::Line(std::string text) {
    base::log::Error("{}", text);
    lines.push_back(std::move(text));
}

// Only records the stop. The caller still has to return, since nothing here unwinds the run.
void ToolReport::Stop(std::string text) {
    Line(std::move(text));
    stopped = true;
}

// The returned reader loads a resource when it is called, so building it reads nothing.
// FromResources falls back to it when the caller gives no reader.
ResourceReader PackedResources() {
    return [](std::string_view path) { return base::resources::LoadText(path); };
}

// Counts each colour over all tubes, keeping the order in which colours are first met, which the
// printed lines then follow. Slots of 5, 2, 5 give (5, 2), (2, 1). The linear search is there for
// that order; a sorted map would lose it.
std::vector<std::pair<int32_t, int32_t>> ColourCounts(const StructLevel& level) {
    std::vector<std::pair<int32_t, int32_t>> counts;
    for (const Data& tube : level.data) {
        for (int32_t id : tube.stick) {
            if (id == kEmptySlot)
                continue;
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [id](const auto& c) { return c.first == id; });
            if (it == counts.end())
                counts.emplace_back(id, 1);
            else
                ++it->second;
        }
    }
    return counts;
}

// An empty result means the level passed. Only a count above `capacity` fails, so too few of a
// colour goes unreported. Once one colour fails, every colour is listed: with capacity 4, counts
// of 5 and 4 print both.
std::vector<std::string> ColourCheckLines(const StructLevel& level, int capacity) {
    const auto counts = ColourCounts(level);
    const bool fail = std::any_of(counts.begin(), counts.end(),
                                  [capacity](const auto& c) { return c.second > capacity; });
    if (!fail)
        return {};
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Level Fail : {0} - Color Fail: ", level.no));
    for (const auto& [id, n] : counts)
        lines.push_back(fmt::format("{0} : {1}", id, n));
    lines.push_back("-----------------------");
    return lines;
}

ToolReport CheckColours(const std::vector<NamedLevel>& levels, int capacity) {
    ToolReport report;
    for (const NamedLevel& l : levels) {
        const auto lines = ColourCheckLines(l.level, capacity);
        if (lines.empty())
            continue;
        // Counts failing levels, not lines, so a level with three bad colours adds one.
        ++report.problems;
        for (const std::string& line : lines)
            report.Line(line);
    }
    return report;
}

// The kinds repeat every four positions of the zero-based index: 0 None, 1 Time, 2 Move, 3 Hiden,
// 4 None again. RunBatch numbers levels from i + 1, so Lv_3 is the first Move level.
TypeLevel AdventureKind(size_t i) {
    switch (i % 4) {
        case 1:
            return TypeLevel::Time;
        case 2:
            return TypeLevel::Move;
        case 3:
            return TypeLevel::Hiden;
        default:
            return TypeLevel::None;
    }
}

// Relative paths here start with a slash, which a plain path join may take as a new root, so the
// join is left to UnderFolder. Returns the resolved path, or the error of whichever step failed
// first.
base::Result<fs::path> WriteLevelUnder(const fs::path& dataDir, std::string_view relative,
                                       const StructLevel& level) {
    auto file = UnderFolder(dataDir, relative);
    if (!file)
        return file;
    if (auto ok = WriteTextFile(*file, level::WriteLevelText(level)); !ok)
        return base::MakeError(ok.error());
    return file;
}

namespace {

// A level that needs no moves counts as solved too, so it adds no problem. Code that needs a move
// count must test for Solved alone.
bool Solved(const solver::SolveResult& r) {
    return r.outcome == solver::SolveOutcome::Solved ||
           r.outcome == solver::SolveOutcome::AlreadySolved;
}

// The figures of this level's own run only.
void CopyFigures(StructLevel& level, const solver::SolveResult& r) {
    // Set for every outcome, while the moves and step are cleared unless this run found a
    // solution. Without the clearing, a record could keep figures from an earlier run.
    level.nodesGenerated = r.nodesGenerated;
    if (r.outcome == solver::SolveOutcome::Solved) {
        level.optimalMoves = r.optimalMoves;
        level.step = r.step;
    } else {
        level.optimalMoves = 0;
        level.step.reset();
    }
}

}  // namespace

// Takes `levels` by value so that names and records can be moved into the solver batch. An empty
// `dataDir` makes a dry run: rows and report are filled but no file is written.
BatchRun RunBatch(BatchTool tool, std::vector<NamedLevel> levels, const fs::path& dataDir,
                  const BatchOptions& options) {
    BatchRun run;
    std::vector<solver::BatchLevel> batch;
    batch.reserve(levels.size());
    std::vector<int32_t> columns;
    for (NamedLevel& l : levels) {
        // The tube count is taken before the record is moved away on the next line; row i later
        // reads it back as columns[i].
        columns.push_back(static_cast<int32_t>(l.level.data.size()));
        batch.push_back({std::move(l.name), std::move(l.level)});
    }
    solver::BatchDef def;
    def.threads = options.threads;
    def.solver.writeLog = false;  // the report carries the lines, one level at a time
    def.solver.maxNodes = options.maxNodes;
    // PrintNewDesign keeps only counts, so it alone leaves walkBack to the caller. The other two
    // tools copy the step into the record and force it on.
    def.solver.walkBack = options.walkBack || tool != BatchTool::PrintNewDesign;
    const size_t total = batch.size();
    const auto results =
        solver::SolveBatch(batch, def, [&](size_t, const solver::SolveResult&, size_t done) {
            if (options.progress)
                options.progress(done, total);
        });
    for (size_t i = 0; i < batch.size(); ++i) {
        BatchRow row;
        row.name = batch[i].name;
        // The record may be moved out now because solving has finished. results[i] belongs to
        // batch[i], so the two must keep the same order.
        row.level = std::move(batch[i].level);
        row.result = results[i];
        row.column = row.result.outcome == solver::SolveOutcome::Refused ? 0 : columns[i];
        StructLevel& level = row.level;
        const bool solved = Solved(row.result);
        if (tool == BatchTool::AddSolution)
            run.report.Line(fmt::format("Level {0}", level.no));
        // The solver's own lines stay with the row (rows[i].result.messages):
        // a batch of thousands would bury the problems under them.
        if (!solved) {
            ++run.report.problems;
            run.report.Line(
                fmt::format("{}: {}", row.name, solver::OutcomeName(row.result.outcome)));
        }
        std::string relative;
        switch (tool) {
            case BatchTool::AddSolution:
                CopyFigures(level, row.result);
                relative = fmt::format("/New/NewLevel/Lv_{0}.txt", level.no);
                break;
            case BatchTool::PrintNewDesign:
                run.design.push_back({level.no, row.column, static_cast<int32_t>(level.typeLevel),
                                      row.result.nodesGenerated,
                                      row.result.outcome == solver::SolveOutcome::Solved
                                          ? row.result.optimalMoves
                                          : 0,
                                      row.result.outcome});
                break;
            case BatchTool::SwapLevelAdventure: {
                // The number comes from the position in the input, not from the old record. A
                // refused level still uses up its number, so the written files can have a gap
                // there.
                level.no = static_cast<int32_t>(i) + 1;
                CopyFigures(level, row.result);
                level.typeLevel = AdventureKind(i);
                // Clears any limit left from the record's former kind before Time or Move sets its
                // own.
                level.valueMode = 0;
                if (level.typeLevel == TypeLevel::Time) {
                    level.valueMode = 300;
                } else if (level.typeLevel == TypeLevel::Move) {
                    if (row.result.outcome == solver::SolveOutcome::Solved)
                        level.valueMode = static_cast<float>(level.optimalMoves + 3);
                    else
                        run.report.Line(fmt::format(
                            "Level {0}: a Move level without a solution gets no move count",
                            level.no));
                }
                relative = fmt::format("/New/Adventure/Easy/Lv_{0}.txt", level.no);
                break;
            }
        }
        // A refused level has no renumbered record worth writing.
        if (!relative.empty() && !dataDir.empty() &&
            row.result.outcome != solver::SolveOutcome::Refused) {
            auto file = WriteLevelUnder(dataDir, relative, level);
            if (!file) {
                run.report.Stop(file.error());
                // The failing row is kept, without a file, so the caller can see where the run
                // ended. Later levels were solved but get no row.
                run.rows.push_back(std::move(row));
                return run;
            }
            row.file = *file;
            run.report.written.push_back(*file);
        }
        run.rows.push_back(std::move(row));
    }
    return run;
}

std::string BatchTable(const BatchRun& run) {
    std::string out = fmt::format("{:<40} {:>6} {:<15} {:>6} {:>9} {:>6}\n", "level", "no",
                                  "outcome", "moves", "nodes", "tubes");
    // The keys are views into what OutcomeName returns, so that text must outlive this map. The
    // map sorts the closing summary by outcome name rather than by first appearance.
    std::map<std::string_view, int> tally;
    for (const BatchRow& r : run.rows) {
        const std::string_view outcome = solver::OutcomeName(r.result.outcome);
        ++tally[outcome];
        // A long name keeps its tail, where numbered names differ: three dots plus the last 37
        // bytes fill the 40-wide column exactly.
        std::string name = r.name.size() > 40 ? "..." + r.name.substr(r.name.size() - 37) : r.name;
        out += fmt::format("{:<40} {:>6} {:<15} {:>6} {:>9} {:>6}\n", name, r.level.no, outcome,
                           r.result.outcome == solver::SolveOutcome::Solved
                               ? std::to_string(r.result.optimalMoves)
                               : std::string("-"),
                           r.result.nodesGenerated, r.column);
    }
    out += fmt::format("{} levels:", run.rows.size());
    for (const auto& [outcome, n] : tally)
        out += fmt::format(" {} {}", n, outcome);
    out += "\n";
    return out;
}

// --- converters -----------------------------------------------------------

namespace {

// `first` and `last` are both inclusive and are read only by FromResources; the converters with 0,
// 0 take their levels from the ConvertDef instead.
struct ConverterInfo {
    Converter tool;
    std::string_view name;
    int first, last;  // resource range, where it has one
};

constexpr ConverterInfo kConverters[] = {
    {Converter::SwapToRandomLevel, "SwapToRandomLevel", 1, 2500},
    {Converter::SwapSpecialLevel, "SwapSpecialLevel", 0, 0},
    {Converter::SwapNormalLevel, "SwapNormalLevel", 0, 0},
    {Converter::LocLevel, "LocLevel", 1, 5100},
    {Converter::FixIndexLevel, "FixIndexLevel", 1001, 6100},
    {Converter::SwapSTTLevel, "SwapSTTLevel", 0, 0},
    {Converter::SwapLevel, "SwapLevel", 0, 0},
};

const ConverterInfo& Info(Converter tool) {
    for (const ConverterInfo& c : kConverters) {
        if (c.tool == tool)
            return c;
    }
    // A converter without a table row would take the first row's name and range, so a new
    // Converter value needs its own row.
    return kConverters[0];
}

// The engine sits behind a shared pointer because std::function copies its target: copies then
// continue one sequence instead of each repeating it. Both ends of [a, b] can come up.
std::function<int(int, int)> RandomOf(const ConvertDef& def) {
    if (def.random)
        return def.random;
    auto engine = std::make_shared<std::mt19937>(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return [engine](int a, int b) { return std::uniform_int_distribution<int>(a, b)(*engine); };
}

// False means the report is already stopped, and the caller should return it without adding
// another line.
bool Write(ToolReport& report, const fs::path& dataDir, const std::string& relative,
           const StructLevel& level) {
    auto file = WriteLevelUnder(dataDir, relative, level);
    if (!file) {
        report.Stop(file.error());
        return false;
    }
    report.written.push_back(*file);
    return true;
}

// The resource converters: "{root}/Lv_n" for n in the range, each changed
// by `change` and written where `where` says; a missing or unreadable
// resource stops the run (files written before stay).
ToolReport FromResources(const ConvertDef& def, const fs::path& dataDir, Converter tool,
                         std::string_view root,
                         const std::function<std::string(int n, StructLevel& level)>& change) {
    ToolReport report;
    const ConverterInfo& info = Info(tool);
    // Either end can be overridden on its own. A first above last runs no pass and gives an empty
    // report.
    const int first = def.first.value_or(info.first), last = def.last.value_or(info.last);
    const ResourceReader read = def.read ? def.read : PackedResources();
    for (int n = first; n <= last; ++n) {
        const std::string path = LevelResourcePath(root, n);
        auto text = read(path);
        if (!text) {
            report.Stop(fmt::format("{}: {}", info.name, text.error()));
            return report;
        }
        auto level = level::ParseLevel(*text);
        if (!level) {
            report.Stop(fmt::format("{}: {}: {}", info.name, path, level.error()));
            return report;
        }
        // `change` edits the record in place and returns its path, so it has to run before the
        // write.
        const std::string relative = change(n, *level);
        if (!Write(report, dataDir, relative, *level))
            return report;
    }
    return report;
}

// Hidden positions of SwapNormalLevel: 5, then each following gap 5..9.
std::vector<bool> NormalHidden(size_t count, const std::function<int(int, int)>& random) {
    std::vector<bool> hidden(count, false);
    // With gaps of 5 and then 9 the hidden indexes are 5, 10 and 19. Five levels or fewer hide
    // none. `random` must return a positive gap, or the loop would not advance.
    for (size_t i = 5; i < count; i += static_cast<size_t>(random(5, 9)))
        hidden[i] = true;
    return hidden;
}

}  // namespace

std::string_view ConverterName(Converter tool) {
    return Info(tool).name;
}

std::optional<Converter> ConverterByName(std::string_view name) {
    for (const ConverterInfo& c : kConverters) {
        if (c.name == name)
            return c.tool;
    }
    return std::nullopt;
}

ToolReport Convert(Converter tool, const ConvertDef& def, const fs::path& dataDir) {
    const auto random = RandomOf(def);
    switch (tool) {
        case Converter::SwapToRandomLevel:
            return FromResources(def, dataDir, tool, "LevelHard", [](int n, StructLevel& l) {
                // Hides 10, 14, 18 and so on. The n >= 10 test is needed because 6 - 10 is also
                // divisible by 4. The number inside the record is left as it was.
                l.typeLevel = n >= 10 && (n - 10) % 4 == 0 ? TypeLevel::Hiden : TypeLevel::None;
                return fmt::format("/New/NewLevel/Lv_{0}.txt", n);
            });
        case Converter::LocLevel:
            return FromResources(def, dataDir, tool, "Level", [](int n, StructLevel& l) {
                // Sorts levels into folders by tube count: resource 12 with 9 tubes goes to
                // /New/Level/9/Lv_12.txt.
                return fmt::format("/New/Level/{0}/Lv_{1}.txt", l.data.size(), n);
            });
        case Converter::FixIndexLevel:
            return FromResources(def, dataDir, tool, "Level", [](int n, StructLevel& l) {
                // Shifts record and file name together, so resource 1001 becomes level 1 and 6100
                // becomes 5100.
                l.no = n - 1000;
                return fmt::format("/New/NewLevel/Lv_{0}.txt", n - 1000);
            });
        case Converter::SwapSTTLevel: {
            ToolReport report;
            for (size_t i = 0; i < def.list.size(); ++i) {
                StructLevel l = def.list[i].level;
                // Numbering follows the list position and starts at 5. The record is a copy, since
                // `def` is const.
                l.no = static_cast<int32_t>(i) + 5;
                l.typeLevel = TypeLevel::None;
                if (!Write(report, dataDir, fmt::format("/New/NewLevel/Lv_{0}.txt", l.no), l))
                    break;
            }
            return report;
        }
        case Converter::SwapSpecialLevel:
        case Converter::SwapNormalLevel: {
            ToolReport report;
            auto root = ParseStageCollection(def.collectionText);
            if (!root) {
                report.Stop(fmt::format("{}: not a stage collection: {}", ConverterName(tool),
                                        root.error()));
                return report;
            }
            const size_t count = root->levels.size();
            // The hidden positions are drawn once for the whole collection, as each depends on the
            // one before. SwapSpecialLevel leaves this empty and must not index it.
            const std::vector<bool> hidden = tool == Converter::SwapNormalLevel
                                                 ? NormalHidden(count, random)
                                                 : std::vector<bool>{};
            for (size_t i = 0; i < count; ++i) {
                const int32_t no = tool == Converter::SwapSpecialLevel
                                       ? 501 + static_cast<int32_t>(i)
                                       : def.levelStart + static_cast<int32_t>(i);
                auto level = ConvertStageLevel(root->levels[i], fmt::format("level {}", no));
                if (!level) {
                    report.Stop(level.error());
                    return report;
                }
                level->no = no;
                const bool hide =
                    tool == Converter::SwapSpecialLevel ? random(0, 99) % 10 > 6 : hidden[i];
                level->typeLevel = hide ? TypeLevel::Hiden : TypeLevel::None;
                if (!Write(report, dataDir, fmt::format("/New/NewLevel/Lv_{0}.txt", no), *level))
                    return report;
            }
            return report;
        }
        case Converter::SwapLevel: {
            ToolReport report;
            auto levels = ParseFlaskCollection(def.collectionText);
            if (!levels) {
                report.Stop(fmt::format("SwapLevel: not a flask collection: {}", levels.error()));
                return report;
            }
            FlaskImport imported = ConvertFlaskCollection(*levels);
            // Import problems are reported without stopping, and the levels that did convert are
            // still written below.
            for (const std::string& p : imported.problems) {
                ++report.problems;
                report.Line(p);
            }
            for (const ConvertedLevel& c : imported.levels) {
                if (!Write(report, dataDir,
                           fmt::format("/__New/LevelMirvale2/Lv_{0}.txt", c.level.no), c.level))
                    return report;
            }
            return report;
        }
    }
    // Reached only when `tool` matches none of the cases; the report is then empty and not
    // stopped.
    return {};
}

}  // namespace gameplay::devtools
