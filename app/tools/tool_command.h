#pragma once
// Sub-commands of watersort-tools register themselves from their own file
// (app/tools/commands/<name>.cpp), so adding a tool touches nothing else.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace tools_app {

// Exit codes shared by every tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadInput = 2;

// `setup` adds the command's options to `cmd` and returns the action to run
// when the command is chosen; the action returns the process exit code.
using ToolSetup = std::function<std::function<int()>(CLI::App& cmd)>;

bool RegisterTool(std::string name, std::string description, ToolSetup setup);

}  // namespace tools_app
