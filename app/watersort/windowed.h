#pragma once
// `watersort` with a window: the splash, then the game scene, played with
// mouse, touch and keys. --screenshot writes a PNG after --after seconds and
// exits; --click replays taps, --drag drags and --event window events (for tests and demos).
#include <string>
#include <vector>

namespace CLI {
class App;
}

struct WindowedArgs {
    std::string screenshot;           // PNG path; empty: play until the window closes
    float after = 3.0f;               // seconds (frames of 1/60 s) before the screenshot
    std::string window;               // "WxH" window size in points; empty: fit the display
    bool dump = false;                // print the board line with the screenshot
    bool software = false;            // SDL's software renderer
    std::vector<std::string> clicks;  // "T:X,Y": a click at window point X,Y at time T
    std::vector<std::string> drags;   // "T:X,Y:DX,DY[:FRAMES]": a drag or fling (--drag)
    std::vector<std::string> events;  // "T:NAME": a window event at script time T (--event)
    std::string levelFile;            // start from this level file (set by main)
    std::string dataDir;              // where the developer tools write (set by main)
};

void AddWindowedOptions(CLI::App& app, WindowedArgs& args);
// The settings store must be installed. 0 closed normally (the window closed,
// SIGTERM or Ctrl+C, each after the game's pause and quit handling), 1 the
// display, the renderer, the font or a file could not be opened, 2 bad options.
int RunWindowed(const WindowedArgs& args);
