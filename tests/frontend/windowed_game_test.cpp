// The windowed game under a virtual X display started by the test: the board
// on screen where the layout puts it, in the palette's colours, and a pour made
// with two mouse clicks. Where the tubes and layers are is read from the same
// game scene run headless at the same screen size.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "base/json.h"
#include "core/data_dir.h"
#include "core/sqlite_settings_store.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "level/struct_level.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "support/test_support.h"
#include "support/window_shot.h"

#include "windowed_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kW = 720, kH = 1280;

using windowed::Game;

std::string LevelFile() {
    return test_support::TestData("play/levels/two_colours.json").string();
}

using windowed::GameRun;

// Runs the game under xvfb-run (-a takes a free display number).
GameRun RunUnderXvfb(const std::string& args, const fs::path& dir) {
    const fs::path out = dir / "out.txt", err = dir / "err.txt";
    const std::string cmd = "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x1400x24' " +
                            Game().string() + " --data-dir '" + (dir / "data").string() +
                            "' --window 720x1280 " + args + " >'" + out.string() + "' 2>'" +
                            err.string() + "'";
    auto slurp = [](const fs::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    // xvfb-run itself fails now and then under parallel tests: two started
    // together can pick the same display (the loser says "Xvfb failed to
    // start"), and its clean-up of its own temporary folder can fail after
    // the game ran (exit 5, the game's own status lost). Both are tried again.
    GameRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int status = std::system(cmd.c_str());
        run = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        if (run.err.find("Xvfb failed to start") == std::string::npos &&
            run.err.find("problem while cleaning up temporary directory") == std::string::npos)
            break;
    }
    return run;
}

// Runs the game on SDL's offscreen driver with the software renderer (no X server).
GameRun RunOffscreen(const std::string& args, const fs::path& dir) {
    auto r = test_support::RunGameOffscreen(args, dir, 720, 1280);
    return {r.code, std::move(r.out), std::move(r.err)};
}

struct Png {
    SDL_Surface* s = nullptr;
    explicit Png(const fs::path& p) {
        if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() {
        if (s)
            SDL_FreeSurface(s);
    }
    // Screen pixels from the bottom-left, as the engine counts them.
    // A point off the picture is the test's fault (positions come from a
    // headless run of the same scene): say so rather than read past the pixels.
    SDL_Color At(engine::Vec2 p) const {
        const int x = static_cast<int>(std::floor(p.x)),
                  y = kH - 1 - static_cast<int>(std::floor(p.y));
        if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) {
            ADD_FAILURE() << "point (" << p.x << ", " << p.y << ") is outside the "
                          << (s ? std::to_string(s->w) + "x" + std::to_string(s->h) : "missing")
                          << " picture";
            return {255, 0, 255, 0};  // matches no colour a test looks for
        }
        const uint8_t* px = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return {px[0], px[1], px[2], px[3]};
    }
};

bool Near(SDL_Color c, engine::Color e, int tol = 12) {
    return std::abs(c.r - static_cast<int>(e.r * 255 + 0.5f)) <= tol &&
           std::abs(c.g - static_cast<int>(e.g * 255 + 0.5f)) <= tol &&
           std::abs(c.b - static_cast<int>(e.b * 255 + 0.5f)) <= tol;
}

std::string Show(SDL_Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

struct Layer {
    engine::Vec2 screen;
    engine::Color color;
};
struct TubeOnScreen {
    engine::Vec2 centre;        // the glass's centre, screen pixels
    std::vector<Layer> layers;  // shown layers, bottom first
};

// The board as the layout places it, from the game scene run headless.
std::vector<TubeOnScreen> Expected(const std::string& taps = "") {
    core::InstallSettings(core::MakeMemorySettingsStore());
    std::vector<TubeOnScreen> tubes;
    {
        gameplay::GameSceneDef def;
        def.startLevel = *level::ReadLevelFile(LevelFile());
        gameplay::HeadlessSession session(std::move(def), kW, kH);
        session.Boot();
        if (!taps.empty()) {
            std::ostringstream out, err;
            auto script = gameplay::ParseScript(taps);
            EXPECT_EQ(session.Run(*script, out, err), 0) << err.str();
        }
        engine::Engine& e = session.engine();
        for (gameplay::BottleControl* b : session.gm().bottleControls) {
            TubeOnScreen t;
            t.centre = e.NodeToScreen(b->imgBottle).Apply({0, 0});
            for (engine::NodeId img : b->imgWater) {
                const engine::Node* n = e.TryGet(img);
                if (!n || !n->image->enabled || n->size.y < 1 || !e.ActiveInHierarchy(img))
                    continue;
                // The middle of the part of the layer inside the glass (the layer is wider).
                t.layers.push_back({e.NodeToScreen(img).Apply({0, 0}), n->image->color});
            }
            tubes.push_back(std::move(t));
        }
    }
    core::InstallSettings(nullptr);
    return tubes;
}

class WindowedGame : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Game()))
            GTEST_SKIP() << Game() << " is not built";
        if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") !=
            0)
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    }
    test_support::TempDir dir;
};

TEST_F(WindowedGame, ScreenshotShowsTheTubesAtTheirLayoutPositionsInTheirColours) {
    const auto tubes = Expected();
    ASSERT_EQ(tubes.size(), 4u);
    const fs::path png = dir.path() / "shot.png";
    GameRun r = RunUnderXvfb(
        "--level-file '" + LevelFile() + "' --screenshot '" + png.string() + "' --after 3",
        dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Png shot(png);
    ASSERT_NE(shot.s, nullptr) << IMG_GetError();
    EXPECT_EQ(shot.s->w, kW);
    EXPECT_EQ(shot.s->h, kH);
    int layers = 0;
    for (size_t t = 0; t < tubes.size(); ++t) {
        for (size_t i = 0; i < tubes[t].layers.size(); ++i, ++layers) {
            const Layer& l = tubes[t].layers[i];
            const SDL_Color got = shot.At(l.screen);
            EXPECT_TRUE(Near(got, l.color))
                << "tube " << t << " layer " << i << " got " << Show(got);
        }
    }
    EXPECT_EQ(layers, 8);  // 3 + 3 + 1 + 1 filled slots
    // Above the liquid of the third tube (one layer) there is only glass:
    // neither of the liquid colours.
    const engine::Vec2 above = tubes[2].centre + engine::Vec2{0, 60};
    EXPECT_FALSE(Near(shot.At(above), tubes[0].layers[0].color, 40)) << Show(shot.At(above));
    EXPECT_FALSE(Near(shot.At(above), tubes[0].layers[1].color, 40)) << Show(shot.At(above));
}

TEST_F(WindowedGame, TwoClicksPourAndTheBoardAndPixelsShowIt) {
    const auto before = Expected();
    const auto after = Expected("tap 0\ntap 2\nwait 2\n");
    ASSERT_EQ(before.size(), 4u);
    auto window = [](engine::Vec2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," +
               std::to_string(kH - static_cast<int>(p.y));
    };
    const fs::path png = dir.path() / "pour.png";
    GameRun r =
        RunUnderXvfb("--level-file '" + LevelFile() + "' --click 3:" + window(before[0].centre) +
                         " --click 3.2:" + window(before[2].centre) + " --screenshot '" +
                         png.string() + "' --after 5.5 --dump",
                     dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    // The board: the two blue layers of tube 1 went onto the blue of tube 3.
    const std::string& o = r.out;
    EXPECT_NE(o.find("\"idWater\":[1,0,0,0]"), std::string::npos) << o;
    EXPECT_NE(o.find("\"idWater\":[2,2,2,0]"), std::string::npos) << o;
    EXPECT_NE(o.find("\"isWorking\":false"), std::string::npos) << o;
    // The pixels: tube 3 now shows three blue layers, tube 1 one red one.
    Png shot(png);
    ASSERT_NE(shot.s, nullptr) << IMG_GetError();
    ASSERT_EQ(after[2].layers.size(), 3u);
    ASSERT_EQ(after[0].layers.size(), 1u);
    for (const TubeOnScreen* t : {&after[0], &after[2]}) {
        for (const Layer& l : t->layers)
            EXPECT_TRUE(Near(shot.At(l.screen), l.color)) << Show(shot.At(l.screen));
    }
    // Where tube 1's blue was, there is no blue any more.
    for (size_t i = 1; i < before[0].layers.size(); ++i) {
        const SDL_Color c = shot.At(before[0].layers[i].screen);
        EXPECT_FALSE(Near(c, before[0].layers[i].color, 40)) << "layer " << i << " " << Show(c);
    }
}

// Where named widgets are on screen, from the game scene run headless with
// `level` and `script`.
std::map<std::string, engine::Vec2> WidgetsOnScreen(const std::string& level,
                                                    const std::string& script,
                                                    const std::vector<std::string>& names) {
    core::InstallSettings(core::MakeMemorySettingsStore());
    std::map<std::string, engine::Vec2> at;
    {
        gameplay::GameSceneDef def;
        def.startLevel = *level::ReadLevelFile(level);
        gameplay::HeadlessSession session(std::move(def), kW, kH);
        session.Boot();
        std::ostringstream out, err;
        auto parsed = gameplay::ParseScript(script);
        EXPECT_EQ(session.Run(*parsed, out, err), 0) << err.str();
        engine::Engine& e = session.engine();
        for (const std::string& n : names) {
            const engine::NodeId node = e.FindNode(n);
            EXPECT_TRUE(e.ActiveInHierarchy(node)) << n;
            at[n] = e.NodeToScreen(node).Apply({0, 0});
        }
    }
    core::InstallSettings(nullptr);
    return at;
}

// The HUD's own colours of its round buttons (layouts/hud.json).
const engine::Color kHintGreen{46 / 255.0f, 184 / 255.0f, 114 / 255.0f, 1};
const engine::Color kGrey{75 / 255.0f, 85 / 255.0f, 99 / 255.0f, 1};
const engine::Color kOrange{245 / 255.0f, 158 / 255.0f, 11 / 255.0f, 1};

TEST_F(WindowedGame, TheHudOfAFourteenTubeLevelShowsItsButtonsWhereTheLayoutPutsThem) {
    const std::string level = test_support::TestData("frontend/levels/fourteen_colours.json");
    const auto at = WidgetsOnScreen(level, "wait 0.5",
                                    {"btnHint", "btnReplay", "btnX3", "btnSetting", "btnShop"});
    const fs::path png = dir.path() / "hud.png";
    GameRun r = RunUnderXvfb(
        "--level-file '" + level + "' --screenshot '" + png.string() + "' --after 4", dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Png shot(png);
    ASSERT_NE(shot.s, nullptr) << IMG_GetError();
    // The ring of each round button, between its icon and its edge.
    const std::pair<const char*, engine::Color> rings[] = {{"btnHint", kHintGreen},
                                                           {"btnReplay", kGrey},
                                                           {"btnX3", kOrange},
                                                           {"btnSetting", kGrey},
                                                           {"btnShop", kGrey}};
    for (const auto& [name, colour] : rings) {
        const engine::Vec2 ring = at.at(name) + engine::Vec2{0, -45};
        EXPECT_TRUE(Near(shot.At(ring), colour, 16)) << name << " " << Show(shot.At(ring));
    }
}

TEST_F(WindowedGame, TheWinShowsThePanelWithItsNextButtonOverTheDimmedBoard) {
    const std::string level = LevelFile();
    const auto tubes = Expected();
    ASSERT_EQ(tubes.size(), 4u);
    // 0 -> 2, 1 -> 2, 0 -> 1, 3 -> 1 wins.
    const auto at =
        WidgetsOnScreen(level,
                        "tap 0\ntap 2\nwait 1.5\ntap 1\ntap 2\nwait 1.5\ntap 0\ntap 1\nwait 1.5\n"
                        "tap 3\ntap 1\nwait 3",
                        {"btnNext", "btnAdsWinReward", "Panel"});
    auto window = [](engine::Vec2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," +
               std::to_string(kH - static_cast<int>(p.y));
    };
    std::string clicks;
    const int pours[4][2] = {{0, 2}, {1, 2}, {0, 1}, {3, 1}};
    for (int i = 0; i < 4; ++i) {
        const float t = 3.0f + 1.7f * static_cast<float>(i);
        clicks += " --click " + std::to_string(t) + ":" + window(tubes[pours[i][0]].centre) +
                  " --click " + std::to_string(t + 0.2f) + ":" + window(tubes[pours[i][1]].centre);
    }
    const fs::path png = dir.path() / "win.png";
    GameRun r = RunUnderXvfb(
        "--level-file '" + level + "'" + clicks + " --screenshot '" + png.string() + "' --after 12",
        dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Png shot(png);
    ASSERT_NE(shot.s, nullptr) << IMG_GetError();
    // Next blue beside its label, the ad button green beside its mark; the
    // panel white between the bars; the corner of the screen dimmed.
    const engine::Vec2 next = at.at("btnNext") + engine::Vec2{-110, 0};
    EXPECT_TRUE(Near(shot.At(next), {59 / 255.0f, 130 / 255.0f, 246 / 255.0f, 1}, 16))
        << Show(shot.At(next));
    const engine::Vec2 ads = at.at("btnAdsWinReward") + engine::Vec2{-200, 0};
    EXPECT_TRUE(Near(shot.At(ads), kHintGreen, 16)) << Show(shot.At(ads));
    const engine::Vec2 panel = at.at("Panel") + engine::Vec2{-240, 0};
    EXPECT_TRUE(Near(shot.At(panel), {1, 1, 1, 1}, 16)) << Show(shot.At(panel));
    const SDL_Color corner = shot.At({8, kH - 8});
    EXPECT_LT(corner.r + corner.g + corner.b, 3 * 110) << Show(corner);
}

// Dark pixels in the window's top-left corner, where the developer overlay
// opens (the game's background there is a light blue).
int DarkCornerPixels(const Png& shot) {
    int dark = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 20; x < 200; ++x) {
            const SDL_Color c = shot.At({static_cast<float>(x), static_cast<float>(kH - 1 - y)});
            dark += c.r < 60 && c.g < 60 && c.b < 60;
        }
    return dark;
}

TEST_F(WindowedGame, F12OpensTheDeveloperOverlayOverTheGame) {
    const fs::path plain = dir.path() / "plain.png", open = dir.path() / "overlay.png";
    GameRun r = RunOffscreen(
        "--level-file '" + LevelFile() + "' --screenshot '" + plain.string() + "' --after 4.5",
        dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    r = RunOffscreen("--level-file '" + LevelFile() + "' --event 4:key:F12 --screenshot '" +
                         open.string() + "' --after 4.5",
                     dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Png without(plain), with(open);
    ASSERT_NE(without.s, nullptr);
    ASSERT_NE(with.s, nullptr);
    EXPECT_EQ(DarkCornerPixels(without), 0);
    EXPECT_GT(DarkCornerPixels(with), 180 * 100 / 2) << "the overlay's dark window is there";
}

TEST_F(WindowedGame, PngPointsOutsideThePictureFailTheTest) {
    const fs::path shot = dir.path() / "shot.png";
    ASSERT_EQ(RunOffscreen("--screenshot '" + shot.string() + "' --after 0.5", dir.path()).code, 0);
    Png png(shot);
    ASSERT_NE(png.s, nullptr);
    for (engine::Vec2 p : {engine::Vec2{-1, 10}, engine::Vec2{10, -0.5f}, engine::Vec2{720, 10},
                           engine::Vec2{10, kH}})
        EXPECT_NONFATAL_FAILURE(png.At(p), "is outside the 720x1280 picture");
    png.At({719, kH - 1});  // the far corner is inside
}

// A close scripted before the screenshot once exited 0 with no picture.
TEST_F(WindowedGame, ClosingBeforeTheScreenshotIsAFailure) {
    const fs::path shot = dir.path() / "shot.png";
    GameRun r = RunOffscreen("--event 0.5:close --screenshot '" + shot.string() + "'", dir.path());
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("before the screenshot at --after 3.00 s; no screenshot was written"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(shot));
}

// What the game left in its data folder once it has exited.
struct Stored {
    base::Json profile;
    std::string currentLevel;
};
Stored ReadStore(const fs::path& dir) {
    auto store = core::OpenSqliteSettingsStore(dir / "data" / core::kSettingsFileName);
    EXPECT_TRUE(store.ok()) << store.error();
    if (!store.ok())
        return {};
    return {base::Json::parse((*store)->GetString("dud27", "{}")),
            (*store)->GetString("currentLevel", "")};
}

TEST_F(WindowedGame, MinimiseStoresTheBoardAndClosingStoresTheProfile) {
    const auto before = Expected();
    auto window = [](engine::Vec2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," +
               std::to_string(kH - static_cast<int>(p.y));
    };
    // Pour, minimise (focus lost, then minimised, as a window manager reports
    // it), then close the window while it is down.
    GameRun r = RunUnderXvfb(
        "--level-file '" + LevelFile() + "' --click 3:" + window(before[0].centre) +
            " --click 3.2:" + window(before[2].centre) + " --event 5.5:minimise --event 7:close",
        dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Stored first = ReadStore(dir.path());
    auto rec = base::Json::parse(first.currentLevel.empty() ? "{}" : first.currentLevel);
    EXPECT_EQ(rec["structLevel"]["data"][0]["stick"], (std::vector<int>{1, 0, 0, 0}))
        << first.currentLevel;
    EXPECT_EQ(rec["structLevel"]["data"][2]["stick"], (std::vector<int>{2, 2, 2, 0}));
    // 5.5 s in the foreground (splash included); nothing while minimised.
    EXPECT_EQ(first.profile["timePlay"], 5) << first.profile.dump();
    EXPECT_EQ(first.profile["LastTimeOpen"], first.profile["FirstTimeOpen"]);

    // A second launch, closed in the foreground after 2 s: its opening time
    // and its play time are stored by the quit handling.
    r = RunUnderXvfb("--level-file '" + LevelFile() + "' --event 2:close", dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    Stored second = ReadStore(dir.path());
    EXPECT_EQ(second.profile["FirstTimeOpen"], first.profile["FirstTimeOpen"]);
    EXPECT_GT(second.profile["LastTimeOpen"].get<int64_t>(),
              first.profile["LastTimeOpen"].get<int64_t>());
    EXPECT_EQ(second.profile["timePlay"], 7) << second.profile.dump();
}

// SIGTERM and Ctrl+C (SIGINT) run the quit handling and exit 0, as closing
// the window does. The game runs on SDL's offscreen driver in real time.
TEST_F(WindowedGame, SignalsRunTheQuitHandlingAndExitZero) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        test_support::TempDir run;
        // A first launch makes the profile; its LastTimeOpen is its FirstTimeOpen.
        ASSERT_EQ(RunOffscreen("--event 0.1:close", run.path()).code, 0);
        const base::Json made = ReadStore(run.path()).profile;
        ASSERT_TRUE(made.contains("LastTimeOpen")) << made.dump();

        const std::string data = (run.path() / "data").string();
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("WATERSORT_LOG", "info", 1);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(pipeFds[1], 2);
            close(pipeFds[0]);
            execl(Game().c_str(), "watersort", "--data-dir", data.c_str(), "--software", "--window",
                  "360x640", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // The readiness line, not a fixed sleep: a signal sent before the
        // handlers are in would kill the game outright. Then 1 s of play.
        std::string err;
        char buf[512];
        const auto waitStart = std::chrono::steady_clock::now();
        while (err.find("watersort: running") == std::string::npos &&
               std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(20)) {
            const ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            err.append(buf, static_cast<size_t>(n));
        }
        EXPECT_NE(err.find("watersort: running"), std::string::npos) << err;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        kill(pid, sig);
        // Drains the rest so the game never blocks on a full pipe.
        std::thread drain([fd = pipeFds[0]] {
            char b[512];
            while (read(fd, b, sizeof b) > 0) {
            }
            close(fd);
        });
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 100 && done == 0; ++i) {
            done = waitpid(pid, &status, WNOHANG);
            if (done == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        drain.join();  // the pipe closed with the game
        if (done == 0)
            FAIL() << "the game did not exit within 10 s of the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const base::Json after = ReadStore(run.path()).profile;
        EXPECT_GT(after["LastTimeOpen"].get<int64_t>(), made["LastTimeOpen"].get<int64_t>())
            << "the second launch's profile was saved at quit";
    }
}

TEST(WindowedGameErrors, NoDisplayIsOneLineAndAFailure) {
    if (!fs::exists(Game()))
        GTEST_SKIP() << Game() << " is not built";
    test_support::TempDir dir;
    const fs::path err = dir.path() / "err.txt";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                            Game().string() + " --data-dir '" + (dir.path() / "data").string() +
                            "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream f(err);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("--headless"), std::string::npos) << text;
}

TEST(WindowedGameErrors, ABrokenScreenLayoutStopsTheGameWithTheError) {
    if (!fs::exists(Game()))
        GTEST_SKIP() << Game() << " is not built";
    test_support::TempDir dir;
    const fs::path assets = dir.path() / "assets";
    fs::create_directories(assets);
    for (const char* sub : {"config", "layouts", "pictures"})
        fs::copy(fs::path(WATERSORT_ASSETS_DIR) / sub, assets / sub, fs::copy_options::recursive);
    {
        std::ofstream(assets / "layouts" / "splash.json")
            << R"({"nodes": [{"name": "Splash", "children": [{"name": "fillLoading"}]}]})";
    }
    const GameRun run = RunUnderXvfb("--assets '" + assets.string() + "'", dir.path());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("watersort: layouts/splash.json: no node \"textVersion\" (the splash "
                           "needs it)"),
              std::string::npos)
        << run.err;
}

}  // namespace
