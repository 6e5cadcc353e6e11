#pragma once
// The developer panel's level checks, batch solver runs and converters as
// plain functions over level records, so the panel, the watersort-tools
// commands and the tests run the same code. Results go to a ToolReport
// (the lines the tools write to the log at error level) and files under a
// data folder (dev_files.h), each written atomically.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "level/struct_level.h"
#include "solver/solve_result.h"

namespace gameplay::devtools {

// A level text of the batch list, named for messages (a file or resource path).
struct NamedLevel {
    std::string name;
    StructLevel level;
};

// What a tool did: its log lines in order, files written, and whether it
// stopped or found problems (exit 1 on the command line).
struct ToolReport {
    std::vector<std::string> lines;
    std::vector<std::filesystem::path> written;
    int problems = 0;      // levels reported (colour errors, unsolved, refused)
    bool stopped = false;  // an error ended the action; files written before stay
    void Line(std::string text);
    void Stop(std::string text);
};

// Reads a packed text resource by path ("level/Lv_5"); tests hand in their own.
using ResourceReader = std::function<base::Result<std::string>(std::string_view path)>;
ResourceReader PackedResources();

// --- colour check ---------------------------------------------------------

// The counts of each colour other than 0, in the order first met.
std::vector<std::pair<int32_t, int32_t>> ColourCounts(const StructLevel& level);
// Nothing when no colour occurs more than `capacity` times; else the failure
// line, one "{0} : {1}" line per colour and the dashed line.
std::vector<std::string> ColourCheckLines(const StructLevel& level, int capacity = 4);
// Every level of the list; problems counts the levels reported.
ToolReport CheckColours(const std::vector<NamedLevel>& levels, int capacity = 4);

// --- batch solver runs ----------------------------------------------------

enum class BatchTool { AddSolution, PrintNewDesign, SwapLevelAdventure };

// One per level of a design summary (PrintNewDesign), in memory only.
struct LevelDesignNew {
    int32_t level = 0;
    int32_t column = 0;
    int32_t typeLevel = 0;
    int32_t nodesGenerated = 0;
    int32_t optimalMoves = 0;
    solver::SolveOutcome outcome = solver::SolveOutcome::Refused;
};

struct BatchRow {
    std::string name;
    StructLevel level;  // as written (renumbered colours, this run's figures)
    solver::SolveResult result;
    int32_t column = 0;          // tubes the solver used
    std::filesystem::path file;  // written; empty for PrintNewDesign
};

struct BatchOptions {
    int threads = 0;  // 0: every core
    int32_t maxNodes = 2000000;
    // Walk each answer back into its move text. Off, a solved level reports
    // only its move count (a re-verification needs no more) and costs less.
    bool walkBack = true;
    // After each level: levels done and the total (from the solving thread,
    // one call at a time).
    std::function<void(size_t done, size_t total)> progress;
};

struct BatchRun {
    std::vector<BatchRow> rows;          // in list order
    std::vector<LevelDesignNew> design;  // PrintNewDesign only
    ToolReport report;
};

// Solves every level with its own run: a level's record gets only that
// run's figures (no step and 0 moves when unsolved, never an earlier
// level's), and the adventure kinds by position (None, Time 300 s, Move
// optimalMoves + 3, Hiden); an unsolved Move level gets no move figure and
// is reported. Files go under `dataDir` unless `dataDir` is empty.
BatchRun RunBatch(BatchTool tool, std::vector<NamedLevel> levels,
                  const std::filesystem::path& dataDir, const BatchOptions& options = {});

// The kind of the level at 0-based position `i` of an adventure list.
TypeLevel AdventureKind(size_t i);

// A summary table of a batch (level, outcome, moves, nodes, tubes).
std::string BatchTable(const BatchRun& run);

// --- converters -----------------------------------------------------------

enum class Converter {
    SwapToRandomLevel,  // LevelHard/Lv_n, every 4th from 10 hidden
    SwapSpecialLevel,   // stage collection, no 501 + i, 30 % hidden
    SwapNormalLevel,    // stage collection, no levelStart + i, hidden every 5..9
    LocLevel,           // Level/Lv_n into folders by tube count
    FixIndexLevel,      // Level/Lv_n as n - 1000
    SwapSTTLevel,       // the batch list, no = position + 5
    SwapLevel,          // flask collection, by internal id
};

struct ConvertDef {
    // The resource range of the resource converters (defaults: the tool's own).
    std::optional<int> first, last;
    std::string collectionText;    // SwapSpecialLevel, SwapNormalLevel, SwapLevel
    int32_t levelStart = 1;        // SwapNormalLevel
    std::vector<NamedLevel> list;  // SwapSTTLevel
    // A random integer in [a, b]; null: a generator seeded from the clock.
    std::function<int(int a, int b)> random;
    ResourceReader read;  // null: PackedResources()
};

ToolReport Convert(Converter tool, const ConvertDef& def, const std::filesystem::path& dataDir);

// "SwapToRandomLevel" ... and back; nullopt for an unknown name.
std::string_view ConverterName(Converter tool);
std::optional<Converter> ConverterByName(std::string_view name);

// Writes a level record under the data folder at the relative `pattern`
// path (leading separator stripped); the error names the file.
base::Result<std::filesystem::path> WriteLevelUnder(const std::filesystem::path& dataDir,
                                                    std::string_view relative,
                                                    const StructLevel& level);

}  // namespace gameplay::devtools
