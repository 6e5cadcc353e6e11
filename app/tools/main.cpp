/*
 * Builds the command line from tools that add themselves to a shared list while static objects are
 * initialized, then runs the action of the one chosen.
 */
#include <memory>
#include <vector>

#include "tool_command.h"

namespace tools_app {
namespace {

struct Entry {
    std::string name;
    std::string description;
    ToolSetup setup;
};

std::vector<Entry>& Registry() {
    // Created on the first call, because static initializers in other files may run before this
    // file's own.
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

bool RegisterTool(std::string name, std::string description, ToolSetup setup) {
    Registry().push_back({std::move(name), std::move(description), std::move(setup)});
    return true;
}

}  // namespace tools_app

int main(int argc, char** argv) {
    CLI::App app{"watersort-tools: developer tools for the water-sort game"};
    app.require_subcommand(1);
    std::vector<std::pair<CLI::App*, std::function<int()>>> actions;
    for (auto& e : tools_app::Registry()) {
        CLI::App* cmd = app.add_subcommand(e.name, e.description);
        actions.emplace_back(cmd, e.setup(*cmd));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A help request ends in 0; any other parse error becomes kExitBadInput.
        const int code = app.exit(e);
        return code == 0 ? 0 : tools_app::kExitBadInput;
    }
    for (auto& [cmd, action] : actions) {
        if (cmd->parsed()) return action();
    }
    return tools_app::kExitBadInput;
}
