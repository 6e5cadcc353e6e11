#include <CLI/CLI.hpp>

#include <cstdio>

#include "engine/log.h"
#include "engine/resources.h"

int main(int argc, char** argv) {
    CLI::App app{"watersort: a water-sort puzzle"};
    std::string assets;
    app.add_option("--assets", assets, "folder of the game's authored data (default: built-in)");
    CLI11_PARSE(app, argc, argv);
    if (!assets.empty()) engine::resources::SetRoot(assets);
    std::puts("watersort: the board front end is not built yet.");
    return 0;
}
