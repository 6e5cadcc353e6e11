#include "headless_session.h"

#include <iostream>
#include <sstream>

#include "base/resources.h"
#include "gameplay/headless_session.h"
#include "level/struct_level.h"

int RunHeadlessSession(const HeadlessArgs& args) {
    auto text = base::resources::ReadFile(args.script);
    if (!text) {
        std::cerr << "watersort: --script " << args.script << ": " << text.error() << '\n';
        return 1;
    }
    auto script = gameplay::ParseScript(*text);
    if (!script) {
        std::istringstream lines(script.error());
        for (std::string l; std::getline(lines, l);)
            std::cerr << "watersort: " << args.script << ": " << l << '\n';
        return 2;
    }
    gameplay::GameSceneDef def;
    if (!args.levelFile.empty()) {
        auto level = level::ReadLevelFile(args.levelFile);
        if (!level) {
            std::cerr << "watersort: --level-file " << args.levelFile << ": " << level.error()
                      << '\n';
            return 1;
        }
        def.startLevel = std::move(*level);
    }
    gameplay::HeadlessSession session(std::move(def));
    session.Boot();
    return session.Run(*script, std::cout, std::cerr);
}
