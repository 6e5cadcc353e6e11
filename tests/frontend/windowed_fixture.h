#pragma once
// What the windowed-game tests share: the game executable they run and the
// result of one run.
#include <filesystem>
#include <string>

namespace windowed {

inline std::filesystem::path Game() {
    return std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
}

struct GameRun {
    int code = -1;
    std::string out, err;
};

}  // namespace windowed
