#pragma once
// The game scene without a window, driven by a script of one command a line:
//   tap I      a tap on tube view I (from 0), as the screen delivers it
//   wait S     advance the clock S seconds in frames of 1/60 s
//   dump       print one JSON line (devtools/board_dump.h)
//   undo       take the newest step back
//   rebuild    the tube-skin rebuild
//   next       the win screen's way on
//   pause, resume   the app going to the background and back
//   minimise, restore   the window minimised and back (the same life-cycle steps)
//   quit       the window closed: pause and quit handling; the script ends here
//   key NAME   a key pressed for one frame (engine/key_names.h: F12, Escape, a, ...)
//   x3 on|off, hint on|off   the triple-speed and hint booster flags
//   press NAME a tap on the centre of the widget whose node is named NAME
//   ui         print one JSON line of the screens' widgets (engine/ui/widget_dump.h)
//   ad close|reward|fail   answer the simulated ad on screen: close it now (a
//              rewarded one early pays nothing), watch it to its end, or
//              fail its display
//   ad show interstitial|rewarded|appopen PLACEMENT   ask the ad controller
//              for an ad as a feature would (a rewarded one counts in the
//              dump's "rewardsEarned")
// Blank lines and lines starting with # are skipped.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/app_lifecycle.h"
#include "screens/game/game_scene.h"

namespace engine {
class Engine;
}

namespace gameplay {

class GameplayManager;

struct ScriptCommand {
    enum class Kind {
        Tap,
        Wait,
        Dump,
        Undo,
        Rebuild,
        Next,
        Pause,
        Resume,
        X3,
        Hint,
        Press,
        Ui,
        Key,
        Minimise,
        Restore,
        Quit,
        Ad,
        Scroll,
        Wheel
    };
    Kind kind = Kind::Dump;
    int line = 0;
    int index = 0;                  // tap
    float seconds = 0;              // wait
    bool on = false;                // x3, hint
    std::string name;               // press; ad: close, reward, fail or show
    std::vector<std::string> args;  // ad show: format, placement
    int key = 0;                    // key: the engine's key code
    float amount = 0;               // scroll: window pixels up; wheel: notches away
    int frames = 0;                 // scroll: frames the finger takes
};

// Every bad line is reported ("line N: ..."), one per line of the error.
base::Result<std::vector<ScriptCommand>> ParseScript(std::string_view text);

class HeadlessSession {
  public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit HeadlessSession(GameSceneDef def = {}, int screenWidth = 720, int screenHeight = 1280);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    engine::Engine& engine() { return *engine_; }
    engine::AppLifecycle& lifecycle() { return *lifecycle_; }
    GameplayManager& gm();
    GameplayManager* controller() const;

    // Loads the game scene and steps until its first level start has run.
    void Boot();
    // Steps `seconds` of frames; none while the app is in the background,
    // where a phone runs no frames and the game's clock stands still.
    void Wait(float seconds);
    // Runs one command; false (with a message on `err`) when it cannot run.
    bool Execute(const ScriptCommand& c, std::ostream& out, std::ostream& err);
    // Runs the commands in order; 0 when all ran, 1 at the first that could not.
    int Run(const std::vector<ScriptCommand>& script, std::ostream& out, std::ostream& err);

  private:
    bool Press(const ScriptCommand& c, std::ostream& err);
    // Where a finger reaches the node of `c.name` (false with a note when
    // none: hidden, off screen, covered); `found` false for no such node.
    bool FingerOn(const ScriptCommand& c, std::ostream& err, engine::Vec2& at, bool& found);
    bool Scroll(const ScriptCommand& c, std::ostream& err);
    void PrintUi(std::ostream& out);
    bool ExecuteLifecycle(const ScriptCommand& c, std::ostream& err);

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::AppLifecycle> lifecycle_;
    int rewardsEarned_ = 0;
};

}  // namespace gameplay
