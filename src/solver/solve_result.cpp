#include "solver/solve_result.h"

namespace solver {

std::string_view OutcomeName(SolveOutcome outcome) {
    switch (outcome) {
        case SolveOutcome::Solved:
            return "solved";
        case SolveOutcome::AlreadySolved:
            return "already solved";
        case SolveOutcome::NoSolution:
            return "no solution";
        case SolveOutcome::Aborted:
            return "aborted";
        case SolveOutcome::Refused:
            return "refused";
    }
    return "refused";
}

}  // namespace solver
