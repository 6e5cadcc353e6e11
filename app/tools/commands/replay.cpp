// watersort-tools replay LEVEL_FILE --moves "1->3 2->1 ..."
// Applies pours by the rules of play, instantly, and prints the board after
// each one; hidden layers are revealed one per pour out of a tube, as in play.
// With --true-colours the board is the level's true colours, as the solver
// sees it: that is how a stored solution of a hidden-layer level replays,
// since play moves only the revealed part of a run.
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/escape.h"
#include "level/level_check.h"
#include "level/pour_rule.h"
#include "level/struct_level.h"
#include "play/model/pour_steps.h"
#include "tools/tool_command.h"

namespace {
// A namespace a command: the commands are compiled together in batches.
namespace replay_command {

struct Options {
    std::string levelFile;
    std::string moves;
    bool trueColours = false;
};

std::string BoardText(const std::vector<level::Tube>& tubes) {
    std::string out;
    for (const level::Tube& t : tubes) {
        out += out.empty() ? "[" : " [";
        for (size_t i = 0; i < t.size(); ++i)
            out += (i ? "," : "") + std::to_string(t[i]);
        out += "]";
    }
    return out;
}

int Run(const Options& o) {
    auto lv = level::ReadLevelFile(o.levelFile);
    if (!lv) {
        // The reader's message names the file already (escaped).
        std::fprintf(stderr, "replay: %s\n", lv.error().c_str());
        return tools_app::kExitFailure;
    }
    if (auto ok = level::CheckLevel(*lv); !ok) {
        std::fprintf(stderr, "replay: %s: the level is refused: %s\n",
                     base::EscapePath(o.levelFile).c_str(), ok.error().c_str());
        return tools_app::kExitFailure;
    }
    auto moves = level::ParseMoves(o.moves);
    if (!moves) {
        std::fprintf(stderr, "replay: --moves: %s\n", moves.error().c_str());
        return tools_app::kExitBadInput;
    }
    const int capacity = level::CapacityOf(*lv);
    std::vector<level::Tube> tubes =
        o.trueColours ? level::TubesOf(*lv) : level::BoardFromLevel(*lv);
    std::printf("start: %s\n", BoardText(tubes).c_str());
    for (size_t i = 0; i < moves->size(); ++i) {
        const level::Move& m = (*moves)[i];
        if (auto ok = level::ApplyMove(tubes, capacity, m); !ok) {
            std::fflush(stdout);
            std::fprintf(stderr, "replay: move %zu (%d->%d) is not allowed: %s\n", i + 1, m.from,
                         m.to, ok.error().c_str());
            return tools_app::kExitBadInput;
        }
        if (!o.trueColours)
            gameplay::RevealHighestHidden(tubes[static_cast<size_t>(m.from - 1)], m.from - 1, *lv);
        std::printf("%zu %d->%d: %s\n", i + 1, m.from, m.to, BoardText(tubes).c_str());
    }
    std::puts(level::IsWonBoard(tubes, capacity) ? "won" : "not won");
    return tools_app::kExitOk;
}

const bool registered = tools_app::RegisterTool(
    "replay", "apply pours to a level file by the rules of play and tell whether it is won",
    [](CLI::App& cmd) {
        auto o = std::make_shared<Options>();
        cmd.add_option("level_file", o->levelFile, "the level file (JSON)")->required();
        cmd.add_option("--moves", o->moves, "pours, tubes numbered from 1: \"1->3 2->1 ...\"")
            ->required();
        cmd.add_flag("--true-colours", o->trueColours,
                     "start from the level's true colours (no hidden layers), as the solver does");
        return [o] { return Run(*o); };
    });

}  // namespace replay_command
}  // namespace
