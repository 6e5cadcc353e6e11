#pragma once
// What the windowed-game tests share: the game executable they run, the
// window shapes and the result of one run.
#include <filesystem>
#include <string>

namespace windowed {

inline std::filesystem::path Game() {
    return std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
}

// The four window shapes every screen is checked at.
struct Shape {
    int w, h;
};
inline constexpr Shape kShapes[] = {{720, 1280}, {1280, 720}, {400, 900}, {360, 640}};

inline std::string Name(Shape s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

struct GameRun {
    int code = -1;
    std::string out, err;
};

}  // namespace windowed
