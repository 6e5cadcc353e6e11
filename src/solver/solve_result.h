#pragma once
// What one solver run ended with. The log lines stay exactly as the solver
// has always written them; this record lets callers tell the outcomes apart
// without reading the log, and holds only that run's figures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace solver {

enum class SolveOutcome {
    Solved,         // a solution with moves: optimalMoves and step are set
    AlreadySolved,  // the start is solved
    NoSolution,     // the search ran out of positions
    Aborted,        // the node limit (or a stop request) ended the search
    Refused,        // the level does not fit the solver's model; no search ran
};

// "solved", "already solved", "no solution", "aborted", "refused".
std::string_view OutcomeName(SolveOutcome outcome);

struct SolveResult {
    SolveOutcome outcome = SolveOutcome::Refused;
    int32_t nodesGenerated = 0;         // positions stored, the start included
    int32_t optimalMoves = 0;           // 0 unless solved
    std::string step;                   // the answer text, empty unless solved
    std::string reason;                 // why the level was refused
    std::vector<std::string> messages;  // the run's log lines, in order
    size_t storageBytes = 0;            // memory the search held for its positions
    double seconds = 0;                 // wall time of the search
};

}  // namespace solver
