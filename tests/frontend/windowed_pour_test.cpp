// The pour as a player sees it in a window (offscreen driver, real clicks): at
// mid-pour the source's lip is over the target's mouth, one stream runs in
// the liquid's colour from the lip down to the liquid, and no other tube has
// the tilted one drawn over it. Where things should be comes from the same
// scene run headless at the same window size and the same times.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "level/struct_level.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "support/test_support.h"
#include "support/window_shot.h"

namespace {

namespace fs = std::filesystem;
using test_support::NearColor;

// Window pixels, y down.
struct Px {
    float x = 0, y = 0;
};
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The board at mid-pour (tube 0 into tube 2 of the two-colour level), headless.
struct MidPour {
    std::vector<Px> centres;   // every tube's glass centre at rest
    std::vector<Box> glasses;  // every tube's glass
    Px lip;                    // the source's lip
    float mouthY = 0;          // the target's mouth
    float mouthX0 = 0, mouthX1 = 0;
    float surfaceY = 0;  // the target's liquid
    float raisePx = 0;   // the lip's height over the mouth the pour holds
    SDL_Color stream{};
};

std::string TwoColoursLevelFile() {
    return test_support::TestData("play/levels/two_colours.json").string();
}

// Clicks at 3 s and 3.2 s of the window's script time are, headless, 0.9 s
// after the level's start and 0.2 s apart; the screenshot 0.8 s later.
constexpr const char* kTaps = "wait 0.9\ntap 0\nwait 0.2\ntap 2\nwait 0.8";

MidPour Expected(int w, int h) {
    core::InstallSettings(core::MakeMemorySettingsStore());
    MidPour m;
    {
        gameplay::GameSceneDef def;
        def.startLevel = *level::ReadLevelFile(TwoColoursLevelFile());
        gameplay::HeadlessSession session(std::move(def), w, h);
        session.Boot();
        engine::Engine& e = session.engine();
        auto window = [&](engine::Vec2 p) { return Px{p.x, static_cast<float>(h) - p.y}; };
        auto& tubes = session.gm().bottleControls;
        for (gameplay::BottleControl* b : tubes) {
            const engine::Affine to = e.NodeToScreen(b->imgBottle);
            const engine::Vec2 half = e.Size(b->imgBottle) * 0.5f;
            const Px a = window(to.Apply({-half.x, -half.y})), c = window(to.Apply(half));
            m.centres.push_back(window(to.Apply({0, 0})));
            m.glasses.push_back({static_cast<int>(std::ceil(std::min(a.x, c.x))),
                                 static_cast<int>(std::ceil(std::min(a.y, c.y))),
                                 static_cast<int>(std::floor(std::max(a.x, c.x))),
                                 static_cast<int>(std::floor(std::max(a.y, c.y)))});
        }
        std::ostringstream out, err;
        auto script = gameplay::ParseScript(kTaps);
        EXPECT_EQ(session.Run(*script, out, err), 0) << err.str();
        gameplay::BottleControl& s = *tubes[0];
        gameplay::BottleControl& t = *tubes[2];
        EXPECT_EQ(s.pour.phase(), gameplay::PourPhase::Pouring);
        m.lip = window(e.NodeToScreen(s.node()).Apply({0, 0}));
        const engine::Affine glass = e.NodeToScreen(t.imgBottle);
        const engine::Vec2 half = e.Size(t.imgBottle) * 0.5f;
        m.mouthY = window(glass.Apply({0, half.y})).y;
        // The inside of the mouth, clear of its rim.
        m.mouthX0 = window(glass.Apply({-0.35f * 2 * half.x, 0})).x;
        m.mouthX1 = window(glass.Apply({0.35f * 2 * half.x, 0})).x;
        const engine::NodeId board = session.gm().bottleParent;
        m.surfaceY = window(e.NodeToScreen(board).Apply(t.SurfaceIn(board))).y;
        m.raisePx = (e.NodeToScreen(board).Apply({0, s.pour.lipRaise()}).y -
                     e.NodeToScreen(board).Apply({0, 0}).y);
        const engine::Color c = session.gm().GetColor(2);
        m.stream = {static_cast<uint8_t>(std::lround(c.r * 255)),
                    static_cast<uint8_t>(std::lround(c.g * 255)),
                    static_cast<uint8_t>(std::lround(c.b * 255)), 255};
    }
    core::InstallSettings(nullptr);
    return m;
}

class WindowedPour : public ::testing::TestWithParam<std::pair<int, int>> {
  protected:
    void SetUp() override {
        if (!fs::exists(fs::path(WATERSORT_BINARY_DIR) / "app" / "watersort"))
            GTEST_SKIP() << "the game is not built";
    }
    test_support::TempDir dir;
};

TEST_P(WindowedPour, AtMidPourTheLipIsOverTheMouthOneStreamRunsAndNoTubeIsCovered) {
    const auto [w, h] = GetParam();
    const MidPour m = Expected(w, h);
    ASSERT_EQ(m.centres.size(), 4u);
    auto at = [](Px p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    };
    const fs::path mid = dir.path() / "mid.png", rest = dir.path() / "rest.png";
    auto r = test_support::RunGameOffscreen(
        "--level-file '" + TwoColoursLevelFile() + "' --click 3:" + at(m.centres[0]) +
            " --click 3.2:" + at(m.centres[2]) + " --screenshot '" + mid.string() + "' --after 4",
        dir.path(), w, h);
    ASSERT_EQ(r.code, 0) << r.err;
    fs::remove_all(dir.path() / "data");
    r = test_support::RunGameOffscreen(
        "--level-file '" + TwoColoursLevelFile() + "' --screenshot '" + rest.string() + "' --after 4",
        dir.path(), w, h);
    ASSERT_EQ(r.code, 0) << r.err;
    test_support::Shot shot(mid), still(rest);
    ASSERT_TRUE(shot.ok());
    ASSERT_TRUE(still.ok());
    ASSERT_EQ(shot.width(), w);

    // The lip over the inside of the target's mouth, above it by the height the pour holds.
    EXPECT_GT(m.lip.x, m.mouthX0);
    EXPECT_LT(m.lip.x, m.mouthX1);
    EXPECT_LT(m.lip.y, m.mouthY) << "above the mouth";
    EXPECT_NEAR(m.mouthY - m.lip.y, m.raisePx, 2.0f);

    // One stream: the column under the lip is the liquid's colour all the way
    // from the lip down to the liquid, and its top is at the lip.
    const int x = static_cast<int>(std::lround(m.lip.x));
    const int top = static_cast<int>(std::ceil(m.lip.y)) + 3;
    // The surface rises while the target fills: the window's frame may be a
    // frame past the headless one, and the stream's end blends into it.
    const int bottom = static_cast<int>(std::floor(m.surfaceY)) - 3;
    ASSERT_GT(bottom - top, 20) << "a stream long enough to see";
    int gaps = 0;
    for (int y = top; y <= bottom; ++y)
        gaps += NearColor(shot.At(x, y), m.stream, 30) ? 0 : 1;
    EXPECT_EQ(gaps, 0) << "the stream is broken between " << top << " and " << bottom;
    int reach = bottom;
    while (reach > 0 && NearColor(shot.At(x, reach - 1), m.stream, 30))
        --reach;
    EXPECT_NEAR(reach, m.lip.y, 4) << "the stream leaves from the lip";
    // In the stream's colour only near the stream: the other side of the mouth is glass.
    EXPECT_FALSE(
        NearColor(shot.At(static_cast<int>(m.mouthX1) - 2, (top + bottom) / 2), m.stream, 30));

    // The other tubes look as they do at rest: nothing is drawn over them.
    for (size_t i : {size_t{1}, size_t{3}}) {
        const Box& g = m.glasses[i];
        int changed = 0, seen = 0;
        for (int y = g.y0 + 1; y < g.y1; ++y) {
            for (int px = g.x0 + 1; px < g.x1; ++px, ++seen)
                changed += NearColor(shot.At(px, y), still.At(px, y), 10) ? 0 : 1;
        }
        EXPECT_EQ(changed, 0) << "tube " << i << ": " << changed << " of " << seen
                              << " pixels covered";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowedPour,
                         ::testing::Values(std::make_pair(720, 1280), std::make_pair(400, 900)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
