#pragma once
// `watersort --headless`: the game scene without a window, driven by a script.
#include <string>

struct HeadlessArgs {
    std::string script;     // path of the script file
    std::string levelFile;  // optional: start from this level file (LoadLevelCheat)
    std::string window;     // optional "WxH": the screen size (default 720x1280)
    std::string dataDir;    // where the developer tools write (set by main)
};

// Runs the script against the game scene; the settings store must be
// installed. 0 done, 1 a command could not run or a file could not be read,
// 2 bad script lines (nothing run).
int RunHeadlessSession(const HeadlessArgs& args);
