/*
 * Checks the inputs of a run without a window, then plays its script. The script is read and
 * parsed first, then come the screen size and the optional level, so bad input is reported before
 * the session is built. The session must boot before it runs the script, whose result becomes the
 * exit code.
 */
#include "headless_session.h"

#include <cstdio>
#include <iostream>
#include <sstream>

#include "base/escape.h"
#include "base/resources.h"
#include "devtools/developer_window.h"
#include "devtools/headless_session.h"
#include "level/struct_level.h"
#include "play/model/playable_level.h"
#include "play/session/gameplay_manager.h"

int RunHeadlessSession(const HeadlessArgs& args) {
    // Errors from reading name the file once, escaped.
    auto text = base::resources::ReadFile(args.script);
    if (!text) {
        std::cerr << "watersort: --script: " << text.error() << '\n';
        return 1;
    }
    auto script = gameplay::ParseScript(*text);
    if (!script) {
        // The error text may hold several lines; each gets its own program and file prefix.
        std::istringstream lines(script.error());
        for (std::string l; std::getline(lines, l);)
            std::cerr << "watersort: " << base::EscapePath(args.script) << ": " << l << '\n';
        return 2;
    }
    // The screen the rectangles of `ui` and the taps of `press` are in.
    int width = 720, height = 1280;
    if (!args.window.empty()) {
        // `tail` catches anything after the height: "720x1280" fills two fields and passes,
        // "720x1280px" fills three and is refused.
        char tail = 0;
        if (std::sscanf(args.window.c_str(), "%dx%d%c", &width, &height, &tail) != 2 ||
            width <= 0 || height <= 0) {
            std::cerr << "watersort: --window " << args.window
                      << ": expected WIDTHxHEIGHT, e.g. 720x1280\n";
            return 2;
        }
    }
    gameplay::GameSceneDef def;
    // The callback holds its own copy of the folder, so it does not depend on `args` staying
    // alive.
    def.developerTools = [dataDir = args.dataDir](engine::Engine& e) {
        gameplay::BuildDeveloperWindow(e, dataDir);
    };
    if (!args.levelFile.empty()) {
        auto level = level::ReadLevelFile(args.levelFile);
        if (!level) {
            std::cerr << "watersort: --level-file: " << level.error() << '\n';
            return 1;
        }
        // A level play refuses would leave the script nothing to act on.
        if (auto ok = gameplay::CheckPlayable(*level); !ok) {
            std::cerr << "watersort: --level-file: " << base::EscapePath(args.levelFile)
                      << ": the level cannot be played: " << ok.error() << '\n';
            return 1;
        }
        def.startLevel = std::move(*level);
    }
    gameplay::HeadlessSession session(std::move(def), width, height);
    session.Boot();
    // Stopping here keeps the script from running without a board when the requested level gave
    // none.
    if (!args.levelFile.empty() && !session.gm().hasBoard) {
        std::cerr << "watersort: --level-file: " << base::EscapePath(args.levelFile)
                  << ": the level did not start\n";
        return 1;
    }
    return session.Run(*script, std::cout, std::cerr);
}
