// The ad screens in a real window, played with clicks at the pixels the
// headless `ui` rectangles give for the same window shape: a rewarded ad
// from the extra-tube button, watched to its end and closed at its close
// button, pays the extra tube; an interstitial (on the way back to main)
// closes at its button once its countdown is over, and the game goes on.
// The game runs on SDL's offscreen driver with the software renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/json.h"
#include "core/data_dir.h"
#include "core/sqlite_settings_store.h"
#include "support/test_support.h"

#include "windowed_fixture.h"

namespace {

namespace fs = std::filesystem;

using windowed::kShapes;
using windowed::Name;
using windowed::Shape;

using windowed::Game;

std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

using windowed::GameRun;

// A window point (from the top-left), as --click takes it.
struct Point {
    int x = 0, y = 0;
};
std::string At(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

class WindowedAds : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(Game()))
            GTEST_SKIP() << Game() << " is not built";
        // Forced ads on, no wait between interstitials, no app-open ad at start.
        const fs::path assets = dir.path() / "assets";
        fs::create_directories(assets);
        for (const char* sub : {"config", "layouts", "pictures"})
            fs::copy(fs::path(WATERSORT_ASSETS_DIR) / sub, assets / sub,
                     fs::copy_options::recursive);
        base::Json rc = base::Json::parse(Slurp(assets / "config" / "remote_config.json"));
        rc["scene"]["fullads_enable"] = 1;
        rc["scene"]["ads_interval"] = 0;
        rc["scene"]["startapp_enable"] = 0;
        std::ofstream(assets / "config" / "remote_config.json") << rc.dump(2);
        std::ofstream(dir.path() / "sim.json")
            << R"({"max": {"interstitial": {"fillRate": 1, "loadLatency": 0.2, "countdown": 2},
                           "rewarded": {"fillRate": 1, "loadLatency": 0.2, "countdown": 2}},
                   "admob": {"appOpen": {"fillRate": 0}}})";
        // Four tubes; tube 1 pours onto tube 3. Level 30: no guide, and the
        // extra-tube button is there.
        std::ofstream(dir.path() / "level.json")
            << R"({"typeLevel": 0, "no": 30, "data": [{"stick": [1, 2, 2, 0]},
                  {"stick": [1, 1, 2, 0]}, {"stick": [2, 0, 0, 0]}, {"stick": [1, 0, 0, 0]}]})";
        common = " --assets '" + assets.string() + "' --ads-sim '" +
                 (dir.path() / "sim.json").string() + "' --level-file '" +
                 (dir.path() / "level.json").string() + "'";
    }

    // A data folder of a player past level 10.
    fs::path Data(const std::string& name) {
        const fs::path d = dir.path() / name;
        fs::create_directories(d);
        auto store = core::OpenSqliteSettingsStore(d / core::kSettingsFileName);
        EXPECT_TRUE(store.ok()) << store.error();
        if (store.ok()) {
            (*store)->SetInt("highest_level", 10);
            (*store)->SetInt("current_level1", 10);
        }
        return d;
    }

    GameRun Launch(const std::string& args, const std::string& tag) {
        const fs::path out = dir.path() / (tag + ".out"), err = dir.path() / (tag + ".err");
        const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen " +
                                Game().string() + common + " " + args + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }

    // The centres of the named widgets (tubes as "tube0".."tubeN") from the
    // headless `ui` lines of the game at this shape; the second `ui` is taken
    // with a rewarded ad on screen.
    std::map<std::string, Point> Rectangles(Shape s) {
        std::ofstream(dir.path() / "ui.txt")
            << "wait 3\nui\nad show rewarded ra_extra_tube\nwait 1.5\nui\n";
        const GameRun r = Launch("--headless --window " + Name(s) + " --data-dir '" +
                                     Data("ui-" + Name(s)).string() + "' --script '" +
                                     (dir.path() / "ui.txt").string() + "'",
                                 "ui-" + Name(s));
        EXPECT_EQ(r.code, 0) << r.err;
        std::map<std::string, Point> at;
        std::istringstream lines(r.out);
        int tube = 0;
        for (std::string l; std::getline(lines, l);) {
            const base::Json ui = base::Json::parse(l);
            for (const base::Json& w : ui["widgets"]) {
                if (!w["active"].get<bool>() || !w["onScreen"].get<bool>())
                    continue;
                const auto& rc = w["rect"];
                const Point c{static_cast<int>(rc[0].get<float>() + rc[2].get<float>() / 2),
                              static_cast<int>(rc[1].get<float>() + rc[3].get<float>() / 2)};
                const std::string name = w["name"];
                if (name == "imgBottle")
                    at["tube" + std::to_string(tube++)] = c;
                else if (w.contains("reachable") && w["reachable"].get<bool>())
                    at[name] = c;
            }
        }
        return at;
    }

    // The player's profile after a run (its ad counts).
    static base::Json Profile(const fs::path& data) {
        auto store = core::OpenSqliteSettingsStore(data / core::kSettingsFileName);
        EXPECT_TRUE(store.ok()) << store.error();
        return store.ok() ? base::Json::parse((*store)->GetString("dud27", "{}")) : base::Json();
    }

    // The last JSON line of a --dump run: the board.
    static base::Json Board(const std::string& out) {
        std::string last;
        std::istringstream lines(out);
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("{", 0) == 0)
                last = l;
        return last.empty() ? base::Json() : base::Json::parse(last);
    }

    // The window's middle is not the ad's dark backdrop any more.
    static bool AdGone(const fs::path& png) {
        SDL_Surface* raw = IMG_Load(png.string().c_str());
        if (!raw)
            return false;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        const uint8_t* px =
            static_cast<const uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
        const bool dark = px[0] < 0x30 && px[1] < 0x30 && px[2] < 0x40;
        SDL_FreeSurface(s);
        return !dark;
    }

    test_support::TempDir dir;
    std::string common;
};

TEST_F(WindowedAds, ARewardedAdFromTheExtraTubeButtonClosesWhereDrawnAndPaysTheTube) {
    for (const Shape s : kShapes) {
        SCOPED_TRACE(Name(s));
        auto at = Rectangles(s);
        ASSERT_TRUE(at.count("btnBonusBottle")) << "the extra-tube button is reachable";
        ASSERT_TRUE(at.count("btnCloseAd")) << "the close button is on screen and reachable";
        const fs::path png = dir.path() / ("rewarded-" + Name(s) + ".png");
        const fs::path data = Data("rw-" + Name(s));
        // The ad opens half a second after the tap and pays after 2 s.
        const GameRun r = Launch("--software --window " + Name(s) + " --data-dir '" +
                                     data.string() + "' --click 5:" + At(at["btnBonusBottle"]) +
                                     " --click 9:" + At(at["btnCloseAd"]) + " --screenshot '" +
                                     png.string() + "' --after 10.5 --dump",
                                 "rewarded-" + Name(s));
        ASSERT_EQ(r.code, 0) << r.err;
        const base::Json board = Board(r.out);
        ASSERT_TRUE(board.contains("tubes")) << r.out;
        EXPECT_EQ(board["tubes"].size(), 5u) << "the extra tube is on the board: " << r.out;
        EXPECT_TRUE(AdGone(png)) << "the ad screen closed";
        EXPECT_EQ(Profile(data)["countRewardAds"], 1);
    }
}

TEST_F(WindowedAds, AnInterstitialClosesAtItsButtonAfterTheCountdownAndTheGameGoesOn) {
    for (const Shape s : kShapes) {
        SCOPED_TRACE(Name(s));
        auto at = Rectangles(s);
        ASSERT_TRUE(at.count("tube0") && at.count("tube2") && at.count("btnHome"));
        ASSERT_TRUE(at.count("btnCloseAd"));
        const fs::path png = dir.path() / ("interstitial-" + Name(s) + ".png");
        // A pour, then home: the interstitial, closed after its 2 s, then the
        // level starts again behind the curtain (the pour is gone).
        const fs::path data = Data("in-" + Name(s));
        const GameRun r =
            Launch("--software --window " + Name(s) + " --data-dir '" + data.string() +
                       "' --click 4:" + At(at["tube0"]) + " --click 4.2:" + At(at["tube2"]) +
                       " --click 6:" + At(at["btnHome"]) + " --click 9.5:" + At(at["btnCloseAd"]) +
                       " --screenshot '" + png.string() + "' --after 12 --dump",
                   "interstitial-" + Name(s));
        ASSERT_EQ(r.code, 0) << r.err;
        const base::Json board = Board(r.out);
        ASSERT_TRUE(board.contains("tubes")) << r.out;
        EXPECT_EQ(board["tubes"][0]["idWater"], (std::vector<int>{1, 2, 2, 0})) << r.out;
        EXPECT_EQ(board["tubes"][2]["idWater"], (std::vector<int>{2, 0, 0, 0})) << r.out;
        EXPECT_TRUE(AdGone(png)) << "the ad screen closed";
        EXPECT_EQ(Profile(data)["countFullAds"], 1) << "one interstitial was shown";
    }
}

}  // namespace
