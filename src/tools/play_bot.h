#pragma once
// A player for the headless game scene: plays level after level through the
// same taps a player makes, from the level's stored solution. Each stored
// move is a tap on its source and one on its target; where play pours less
// than the move carries (in a hidden-layer level the layers below the top are
// revealed one pour at a time), the same pair of taps is repeated until the
// move's layers have arrived. A hidden layer under a run of its own colour is
// never revealed by the solution, so the bot then empties such a tube into an
// empty one, pour by pour, choosing from what the board shows. After a win it
// takes the win screen's way on.
#include <iosfwd>
#include <string>
#include <vector>

namespace gameplay {
class HeadlessSession;
}

namespace tools {

struct PlayBotDef {
    int levels = 1;            // levels to play, in the order the game gives them
    float settleSeconds = 20;  // the longest a pour, a win or a level start may take
};

struct PlayBotReport {
    int played = 0;
    int won = 0;
    int taps = 0;
    int repeatedPours = 0;              // tap pairs beyond the solution's, for hidden layers
    double gameSeconds = 0;             // game clock time played
    int firstLevel = 0;                 // level number of the first level played
    int lastLevel = 0;                  // level number of the last level played
    std::vector<std::string> failures;  // "level N (file K): ..." for each level not won
};

// Plays from the level the booted session shows. Stops at the first level it
// cannot win (its failure says why) or after def.levels levels. `progress`,
// when given, gets one line every 100 levels.
PlayBotReport PlayLevels(gameplay::HeadlessSession& session, const PlayBotDef& def,
                         std::ostream* progress = nullptr);

}  // namespace tools
