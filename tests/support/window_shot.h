#pragma once
// The windowed game run on SDL's offscreen driver with the software renderer
// (no X server), and the pixels of the screenshot it wrote (header-only: only
// the front end's tests include it, they link SDL).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

struct WindowRun {
    int code = -1;
    std::string out, err;
};

// `args` after the window size; the data folder is `dir`/data.
inline WindowRun RunGameOffscreen(const std::string& args, const std::filesystem::path& dir,
                                  int width, int height) {
    const auto game = std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    const auto out = dir / "out.txt", err = dir / "err.txt";
    const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen '" + game.string() +
                            "' --software --data-dir '" + (dir / "data").string() + "' --window " +
                            std::to_string(width) + "x" + std::to_string(height) + " " + args +
                            " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

// A screenshot's pixels, addressed from the top-left as a window counts them.
class Shot {
  public:
    explicit Shot(const std::filesystem::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
            s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Shot() {
        if (s_)
            SDL_FreeSurface(s_);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool ok() const { return s_ != nullptr; }
    int width() const { return s_ ? s_->w : 0; }
    int height() const { return s_ ? s_->h : 0; }
    // A point off the picture is the test's fault: it fails the test, and
    // the colour returned matches none a test looks for (black once passed
    // every "not the stream's colour" check unseen).
    SDL_Color At(int x, int y) const {
        if (!s_ || x < 0 || y < 0 || x >= s_->w || y >= s_->h) {
            ADD_FAILURE() << "point (" << x << ", " << y << ") is outside the " << width() << "x"
                          << height() << " picture";
            return {255, 0, 255, 0};
        }
        const uint8_t* px = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
        return {px[0], px[1], px[2], px[3]};
    }

  private:
    SDL_Surface* s_ = nullptr;
};

inline bool NearColor(SDL_Color a, SDL_Color b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace test_support
