// watersort-tools replay LEVEL_FILE --moves "1->3 2->1 ..."
// Applies pours by the game's rule, instantly, to the level's true colours,
// printing the board after each move and finally "won" or "not won". An
// illegal move stops the replay with its number and the reason.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "level/pour_rule.h"
#include "level/struct_level.h"
#include "tools/tool_command.h"

namespace tools_app {
namespace {

std::string Board(const std::vector<level::Tube>& tubes) {
    std::string out;
    for (const level::Tube& t : tubes) {
        if (!out.empty())
            out += ' ';
        out += fmt::format("[{}]", fmt::join(t, ","));
    }
    return out;
}

int Run(const std::string& file, const std::string& movesText) {
    auto level = level::ReadLevelFile(file);
    if (!level) {
        fmt::print(stderr, "replay: {}\n", level.error());
        return kExitBadInput;
    }
    auto moves = level::ParseMoves(movesText);
    if (!moves) {
        fmt::print(stderr, "replay: {}\n", moves.error());
        return kExitBadInput;
    }
    std::vector<level::Tube> tubes = level::TubesOf(*level);
    const int capacity = level::CapacityOf(*level);
    fmt::print("start: {}\n", Board(tubes));
    for (size_t i = 0; i < moves->size(); ++i) {
        const level::Move& m = (*moves)[i];
        if (auto ok = level::ApplyMove(tubes, capacity, m); !ok) {
            fmt::print(stderr, "replay: move {} ({}->{}) is illegal: {}\n", i + 1, m.from, m.to,
                       ok.error());
            return kExitFailure;
        }
        fmt::print("{}. {}->{}: {}\n", i + 1, m.from, m.to, Board(tubes));
    }
    fmt::print("{}\n", level::IsWonBoard(tubes, capacity) ? "won" : "not won");
    return kExitOk;
}

const bool registered =
    RegisterTool("replay", "Replay moves on a level by the game's pour rule", [](CLI::App& cmd) {
        auto file = std::make_shared<std::string>();
        auto moves = std::make_shared<std::string>();
        cmd.add_option("LEVEL_FILE", *file, "The level file")->required();
        cmd.add_option("--moves", *moves, "Moves such as \"1->3 2->1\" (tubes numbered from 1)")
            ->required();
        return [file, moves] { return Run(*file, *moves); };
    });

}  // namespace
}  // namespace tools_app
