#pragma once
// The exact solver: shortest solutions by a layered breadth-first search
// over canonical positions (vials sorted by content). Every move either
// merges two runs (lowering the block count by one) or not; positions are
// filed by (merges, non-merging moves) and the search advances one
// non-merging move at a time, so the first solved position filed is optimal.
//
// One object solves one level at a time on the calling thread; the model
// lives in the object, so several objects may solve on several threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/struct_level.h"
#include "solver/solve_result.h"
#include "solver/solver_types.h"

namespace solver {

struct GameSolverDef {
    bool writeLog = true;          // also write each message to the log at error level
    std::optional<uint64_t> seed;  // hash keys; drawn from the clock when unset
    int32_t maxNodes = 2000000;    // node limit of a search
    // Walk the answer back from the solved position (the moves in `step`).
    // Without it a solved search reports only its move count, and its end
    // costs no more than its passes.
    bool walkBack = true;
    // Large arrays on transparent huge pages (fewer TLB misses in big
    // searches). Off, a first write into them costs a small page's clearing,
    // never 2 MiB's, which a caller searching in frame-sized slices wants.
    bool hugePages = true;
};

class GameSolver {
  public:
    static constexpr int32_t N_NOTDECREASE = 100;
    static constexpr int32_t N_MAXNODES = 2000000;

    explicit GameSolver(const GameSolverDef& def = {});
    ~GameSolver();
    GameSolver(const GameSolver&) = delete;
    GameSolver& operator=(const GameSolver&) = delete;

    // Builds the model from `level` (renumbering its colours in place to
    // 1..NCOLORS in order of first appearance) and runs the optimal search.
    // A level that does not fit the model is refused with one message and
    // left unchanged. `name` labels the level in that message.
    SolveResult Init(StructLevel& level, bool changeGlobal = true, std::string_view name = {});

    // The optimal search from `def` (one colour list per vial, top slot
    // first, in tube order) on the model of the last Init.
    void SolveMulti(const std::vector<std::vector<int32_t>>& def);

    // The search of Init in slices, for a caller that must not block (a
    // frame loop without threads), or one that checks between slices
    // whether the answer is still wanted. Begin builds the model as Init
    // does (the same refusals: false, and lastResult() says why) and files
    // the start; each Continue then expands positions until `work` search
    // steps (a position expanded, a child made) are spent or the search
    // ends. A slice stops only between positions, so it spends less than
    // `work` + MostStepsPerPosition(). The states filed, the figures and the
    // result are exactly those of Init. The set of positions is sized for
    // the node limit at once, so no slice pays for growing it, and the first
    // slices clear it (64 bytes of fresh memory or 512 of memory used before
    // count as one step); with walkBack, the last slice also walks the
    // answer back. Init or Begin gives up a search under way.
    struct Slice {
        bool done = false;  // lastResult() holds the outcome
        int64_t work = 0;   // search steps this slice spent
    };
    bool Begin(StructLevel& level, std::string_view name = {});
    Slice Continue(int64_t work);
    bool searching() const;
    // The steps of one position at most: itself and one child per pour.
    int64_t MostStepsPerPosition() const;
    // The answer text of the last search, whose start had `nblock` blocks
    // and whose last pass was `y0`.
    std::string OptimalSolutionMulti(int32_t nblock, int32_t y0);

    uint32_t rnd32();
    // Canonical order of node.Vials[iLo..iHi], in place.
    void SortNode(TNode& node, int32_t iLo, int32_t iHi) const;
    static int32_t Compare(const TVial& v1, const TVial& v2) { return solver::Compare(v1, v2); }
    // Hash of a node: the sum over its vials of a mix of the XOR of the
    // Zobrist keys hsh[colour][slot] of the vial's slots. Equal for every
    // order of the same vials, so moves update it from the two vials changed.
    uint32_t GetHash(const TNode& node) const;
    uint32_t Key(int32_t colour, int32_t slot) const;

    const SolveResult& lastResult() const { return result_; }

    // The model of the last Init.
    int32_t NCOLORS = 0;
    int32_t NVIALS = 0;
    int32_t NEMPTYVIALS = 0;
    int32_t NVOLUME = 0;
    std::vector<std::vector<int32_t>> globVialdef;
    std::vector<uint32_t> hsh;  // Zobrist keys [colour 0..NCOLORS][slot], slot innermost

    // Results of the last run only (cleared by every Init).
    bool stop = false;
    int32_t nodesGenerated = 0;
    int32_t optimalMoves = 0;
    std::string step;
    int32_t column = 0;

  private:
    struct Impl;
    void Emit(std::string text);
    // Init without the search: false (with the result) when refused.
    bool BuildModel(StructLevel& level, bool changeGlobal, std::string_view name);
    void StartSearch(const std::vector<std::vector<int32_t>>& def, bool presize);
    Slice RunSearch(int64_t work);
    void FinishSearch();

    GameSolverDef def_;
    std::unique_ptr<Impl> impl_;
    SolveResult result_;
};

}  // namespace solver
