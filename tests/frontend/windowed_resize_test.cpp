// A live resize of the game's window lays the screen out as a start at the
// new shape would: the picture after landscape -> portrait (and back) is the
// picture of a fresh start at that shape. The game runs on SDL's offscreen
// driver with the software renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

#include "windowed_fixture.h"

namespace {

namespace fs = std::filesystem;

using windowed::Game;

struct Image {
    SDL_Surface* s = nullptr;
    explicit Image(const fs::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Image() {
        if (s)
            SDL_FreeSurface(s);
    }
};

// Pixels whose colour differs by more than a rounding between two pictures.
int Differing(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.s->h; ++y) {
        const uint8_t* p = static_cast<const uint8_t*>(a.s->pixels) + y * a.s->pitch;
        const uint8_t* q = static_cast<const uint8_t*>(b.s->pixels) + y * b.s->pitch;
        for (int x = 0; x < a.s->w * 4; x += 4)
            n += std::abs(p[x] - q[x]) + std::abs(p[x + 1] - q[x + 1]) +
                     std::abs(p[x + 2] - q[x + 2]) >
                 24;
    }
    return n;
}

TEST(WindowedResize, LandscapeToPortraitAndBackLooksLikeAFreshStart) {
    if (!fs::exists(Game()))
        GTEST_SKIP() << Game() << " is not built";
    test_support::TempDir dir;
    const std::string level = (fs::path(WATERSORT_ASSETS_DIR) / "level" / "Lv_300.json").string();
    auto shot = [&](const std::string& window, const std::string& events, const std::string& name) {
        const fs::path png = dir.path() / name;
        const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen " +
                                Game().string() + " --software --data-dir '" +
                                (dir.path() / name).string() + ".data' --window " + window +
                                " --level-file '" + level + "' " + events + " --screenshot '" +
                                png.string() + "' --after 6 >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        return png;
    };
    const std::pair<const char*, const char*> shapes[] = {{"1280x720", "400x900"},
                                                          {"400x900", "1280x720"}};
    for (const auto& [from, to] : shapes) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        Image fresh(shot(to, "", std::string("fresh-") + to + ".png"));
        Image resized(shot(from, std::string("--event 4:resize:") + to,
                           std::string("resized-") + from + ".png"));
        ASSERT_NE(fresh.s, nullptr);
        ASSERT_NE(resized.s, nullptr);
        ASSERT_EQ(resized.s->w, fresh.s->w);
        ASSERT_EQ(resized.s->h, fresh.s->h);
        // The same board, HUD and background (a few pixels of rounding at most).
        EXPECT_LT(Differing(fresh, resized), fresh.s->w * fresh.s->h / 200);
    }
}

}  // namespace
