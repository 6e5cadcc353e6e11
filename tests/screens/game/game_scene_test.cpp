// The game scene's objects: hooks, skins, screen fitting, scene objects,
// real taps, level keeping and the headless script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "core/main_thread_dispatcher.h"
#include "play/board/anchor_point_world_space.h"
#include "play/board/bg_control.h"
#include "play/board/bottle_control.h"
#include "play/board/camera_setup.h"
#include "play/board/effect_done_bottle.h"
#include "play/board/game_vfx_controller.h"
#include "play/model/coordinates.h"
#include "screens/game/game_scene.h"
#include "screens/game/scene_objects.h"
#include "screens/rewards/popup_win.h"
#include "support/game_session.h"
#include "support/test_support.h"

namespace {

using test_support::LevelJson;

class GameScene : public test_support::GameSessionTest {};

// Records what play calls; the interstitial is held until the test closes it.
struct RecordingHooks : gameplay::PlayHooks {
    std::vector<std::string> events;
    std::function<void()> pendingAd;
    std::string adPlacement;
    bool ownPopup = false;
    int popups = 0;
    int rates = 0;
    void LevelStatus(const gameplay::LevelStatusEvent& e) override {
        events.push_back(e.action + e.result + ":" + e.level + ":" + e.time_play);
    }
    void ShowInterstitialAds(std::function<void()> done, std::string_view placement,
                             bool) override {
        adPlacement = placement;
        pendingAd = std::move(done);
    }
    bool OpenWinPopup() override {
        ++popups;
        return ownPopup;
    }
    void CallRate() override { ++rates; }
};

TEST_F(GameScene, HooksSeeTheLevelEventsAndTheInterstitialGatesTheWinScreen) {
    RecordingHooks hooks;
    gameplay::GameSceneDef def;
    def.hooks = &hooks;
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}}), def);
    Run("wait 0.2");
    EXPECT_EQ(hooks.rates, 1) << "the rating trigger 0.1 s after the start";
    Run("tap 0\ntap 1\nwait 2");
    ASSERT_EQ(hooks.events.size(), 2u);
    EXPECT_EQ(hooks.events[0], "_start:1:0");
    EXPECT_EQ(hooks.events[1], "_end_win:1:1");
    EXPECT_EQ(hooks.adPlacement, "full_endgame");
    EXPECT_FALSE(gm().IsWinScreenShown()) << "waits for the interstitial";
    hooks.pendingAd();
    EXPECT_TRUE(gm().IsWinScreenShown());
    auto* vfx = session->engine().FindObjectOfType<gameplay::GameVfxController>();
    ASSERT_NE(vfx, nullptr);
    EXPECT_GT(session->engine().LiveParticles(vfx->confettiLeft), 0u) << "the win confetti";
    EXPECT_NEAR(session->engine().WorldPosition(vfx->confettiLeft).x,
                session->engine().camera().ScreenToWorld({0, 0}).x, 1e-4);
    // The blocker stays up until Next: nothing below the win popup takes taps.
    EXPECT_TRUE(session->engine().ActiveSelf(gm().objBlockRaycast));
    session.reset();  // before the hooks go
}

TEST_F(GameScene, AWinPopupOfTheHudReplacesTheDefault) {
    RecordingHooks hooks;
    hooks.ownPopup = true;
    gameplay::GameSceneDef def;
    def.hooks = &hooks;
    StartLevel(LevelJson({{1, 1, 1, 1}}), def);
    hooks.pendingAd();
    EXPECT_EQ(hooks.popups, 1);
    EXPECT_FALSE(gm().IsWinScreenShown());
    session.reset();  // before the hooks go
}

TEST_F(GameScene, RealTapsReachTubesUnlessTheBlockerIsUp) {
    StartLevel(LevelJson({{1, 2, 0, 0}, {2, 0, 0, 0}, {6, 7, 0, 0}}));
    auto& e = session->engine();
    e.PostTapOn(gm().bottleControls[0]->imgBottle);
    e.Step(gameplay::HeadlessSession::kFrame);
    EXPECT_EQ(gm().currentPickup, gm().bottleControls[0]);
    gm().ChangeToCantBack();
    e.PostTapOn(gm().bottleControls[1]->imgBottle);
    e.Step(gameplay::HeadlessSession::kFrame);
    EXPECT_EQ(gm().currentPickup, gm().bottleControls[0]) << "the blocker stops the tap";
    gm().ChangeToCanBack();
    e.PostTapOn(gm().bottleControls[1]->imgBottle);
    e.Step(gameplay::HeadlessSession::kFrame);
    EXPECT_TRUE(gm().bottleControls[0]->isWorking);
}

TEST_F(GameScene, LevelKeepingHoldsTheLiquidUprightAndUnderTheMouth) {
    const std::string level = LevelJson({{1, 2, 2, 2}, {2, 0, 0, 0}, {6, 7, 0, 0}});
    for (bool ownPoints : {false, true}) {
        SCOPED_TRACE(ownPoints ? "Bottle1Control" : "BottleControl");
        StartLevel(level);
        if (ownPoints) {
            // A glass whose liquid must stay lower than its mouth points.
            auto& t = gm().tubeTemplates.pages[0][0];
            t.variant = gameplay::TubeVariant::Bottle1Control;
            t.trsClampHigh1 = {{120, 150}, {-120, 150}};
            ASSERT_TRUE(gm().LoadLevelCheat(*level::ParseLevel(level)));
        }
        auto& e = session->engine();
        auto* s = gm().bottleControls[0];
        EXPECT_EQ(dynamic_cast<gameplay::Bottle1Control*>(s) != nullptr, ownPoints);
        const auto& upper = ownPoints ? s->trsClampHigh1 : s->trsClampHigh;
        Run("tap 0\ntap 1");
        int clamped = 0;
        for (int frame = 0; frame < 120 && s->isWorking; ++frame) {
            Run("wait 0.0167");
            if (!s->isActiveRoteChange)
                continue;
            EXPECT_NEAR(e.WorldRotation(s->bottle), 0, 1e-3);
            float mouth = std::numeric_limits<float>::max();
            for (engine::NodeId p : upper)
                mouth = std::min(mouth, e.WorldPosition(p).y);
            for (size_t i = 0; i < s->imgWater.size(); ++i) {
                const auto* n = e.Get(s->imgWater[i]);
                if (!n->image->enabled)
                    continue;
                EXPECT_LE(n->size.y, s->hightColor + 1e-3);
                // Layers still leaving (their slots already given away) drain with the pour.
                if (s->idWater[i] == 0)
                    continue;
                const float top = e.WorldPosition(s->objWater[i]).y + n->size.y / gm().scale;
                EXPECT_LE(top, mouth + 0.5f) << "layer " << i << " rises above the mouth";
                clamped += n->size.y < s->hightColor - 1 ? 1 : 0;
            }
        }
        EXPECT_GT(clamped, 0) << "the tilt lowers some layers";
        session.reset();
    }
}

// Level 1's pour: the source shows liquid for as long as its stream runs and is
// empty when it stops.
TEST_F(GameScene, TheSourceEmptiesExactlyWhenItsStreamStops) {
    StartLevel(LevelJson({{1, 1, 0, 0}, {1, 1, 0, 0}}));
    auto& e = session->engine();
    auto* s = gm().bottleControls[1];
    Run("tap 1\ntap 0");
    auto leaving = [&] {
        float h = 0;
        for (size_t i = 0; i < s->imgWater.size(); ++i) {
            const auto* n = e.Get(s->imgWater[i]);
            if (n->image->enabled && s->idWater[i] == 0)
                h += n->size.y;
        }
        return h;
    };
    int streamFrames = 0;
    float last = 0;
    bool sawStream = false;
    for (int frame = 0; frame < 200 && s->isWorking; ++frame) {
        Run("wait 0.0167");
        if (!s->waterFall) {
            if (sawStream)
                break;
            continue;
        }
        sawStream = true;
        ++streamFrames;
        const float h = leaving();
        EXPECT_GT(h, 0.0f) << "frame " << streamFrames << " of the stream shows an empty source";
        last = h;
    }
    EXPECT_GT(streamFrames, 50) << "the 2-layer pour streams for about 1 s";
    EXPECT_FLOAT_EQ(leaving(), 0.0f) << "the stream stopped; nothing is left to pour";
    EXPECT_LT(last, 0.1f * s->hightColor) << "the last frame of the stream shows only a film";
}

// The bottom layer reaches into the round bottom of the glass (the boxes start
// above it), also while tilted; an empty tube shows nothing there.
TEST_F(GameScene, TheBottomLayerFillsTheRoundBottomOfTheGlass) {
    StartLevel(LevelJson({{3, 3, 0, 0}, {0, 0, 0, 0}}));
    auto& e = session->engine();
    auto* full = gm().bottleControls[0];
    auto* empty = gm().bottleControls[1];
    const auto* foot = e.Get(full->imgWaterBottom);
    ASSERT_TRUE(foot);
    EXPECT_TRUE(foot->image->enabled);
    EXPECT_EQ(foot->image->color, gm().GetColor(3));
    // From the first box down past the glass's bottom.
    const float glassBottom =
        e.LocalToWorld(full->imgBottle, {0, -e.Get(full->imgBottle)->size.y / 2}).y;
    const float footBottom = e.LocalToWorld(full->imgWaterBottom, {0, -foot->size.y / 2}).y;
    const float boxBottom = e.WorldPosition(full->objWater[0]).y;
    EXPECT_LE(footBottom, glassBottom);
    EXPECT_NEAR(e.LocalToWorld(full->imgWaterBottom, {0, foot->size.y / 2}).y, boxBottom, 1e-3f);
    EXPECT_FALSE(e.Get(empty->imgWaterBottom)->image->enabled);
    // Poured across: the source's bottom empties with it, the target's fills.
    Run("tap 0\ntap 1\nwait 2");
    EXPECT_FALSE(e.Get(full->imgWaterBottom)->image->enabled);
    EXPECT_TRUE(e.Get(empty->imgWaterBottom)->image->enabled);
    EXPECT_EQ(e.Get(empty->imgWaterBottom)->image->color, gm().GetColor(3));
}

// The "?" marks of hidden layers stay whole and in view while their tube
// tilts: inside the glass, in the middle of their own layer, all of one size
// (that of the tube's layers) whatever the tilt.
TEST_F(GameScene, HiddenMarksStayInsideTheGlassAndTheirLayerWhileTilted) {
    StartLevel(LevelJson({{1, 2, 3, 4}, {0, 0, 0, 0}}, static_cast<int>(TypeLevel::Hiden)));
    auto& e = session->engine();
    auto* s = gm().bottleControls[0];
    ASSERT_TRUE(e.ActiveSelf(s->objMark[0]));
    const engine::Vec2 size = e.Size(s->objMark[0]);
    EXPECT_GT(size.y, 0.7f * s->hightColor) << "a mark nearly as tall as a layer";
    EXPECT_LE(size.y, s->hightColor);
    Run("tap 0\ntap 1");
    int tilted = 0;
    for (int frame = 0; frame < 120 && s->isWorking; ++frame) {
        Run("wait 0.0167");
        if (std::fabs(engine::NormalizeAngle(e.Rotation(s->node())) - 180) > 150)
            continue;  // nearly upright
        ++tilted;
        for (size_t i = 0; i < 3; ++i) {
            if (s->idWater[i] != 100)
                continue;  // revealed at the end of the pour
            ASSERT_TRUE(e.ActiveSelf(s->objMark[i])) << "mark " << i << " vanished";
            const float h = e.Get(s->imgWater[i])->size.y;
            EXPECT_EQ(e.Size(s->objMark[i]), size) << "mark " << i << " at frame " << frame;
            EXPECT_EQ(e.LocalScale(s->objMark[i]), (engine::Vec2{1, 1}))
                << "mark " << i << " shrinks at frame " << frame;
            const engine::Vec2 c = e.WorldToLocal(s->imgBottleMask, e.WorldPosition(s->objMark[i]));
            EXPECT_LE(std::fabs(c.x), 258 * 0.24f + 1e-2f) << "mark " << i << " at the glass edge";
            const engine::Vec2 in = e.WorldToLocal(s->objWater[i], e.WorldPosition(s->objMark[i]));
            EXPECT_NEAR(in.y, h / 2, 1e-2f) << "mark " << i << " is not in its layer";
        }
    }
    EXPECT_GT(tilted, 20);
}

// A finished tube: the lid falls onto the mouth over a few frames (fading in)
// and the effect's bursts rise out of the mouth, above the liquid.
TEST_F(GameScene, TheFinishDropsTheLidAndRaisesTheEffectOutOfTheMouth) {
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 1, 1, 0}, {3, 3, 0, 0}}));
    auto& e = session->engine();
    auto* t = gm().bottleControls[1];
    const engine::Vec2 rest = e.LocalPosition(t->lidObj);
    Run("tap 0\ntap 1");
    for (int frame = 0; frame < 200 && !t->isFinish; ++frame)
        Run("wait 0.0167");
    ASSERT_TRUE(t->isFinish);
    ASSERT_TRUE(e.ActiveSelf(t->lidObj));
    EXPECT_GT(e.LocalPosition(t->lidObj).y, rest.y + 10) << "the lid starts above the mouth";
    EXPECT_LT(e.Get(t->lidObj)->image->color.a, 1.0f);
    auto* effect = e.FindObjectOfType<gameplay::EffectDoneBottle>();
    ASSERT_NE(effect, nullptr);
    const engine::NodeId fx = effect->node();
    // Screen pixels: the effect lives with the screens above the board.
    const float mouth = e.NodeToScreen(t->imgBottle).Apply({0, e.Get(t->imgBottle)->size.y / 2}).y;
    const float glassX = e.NodeToScreen(t->imgBottle).Apply({0, 0}).x;
    for (const char* burst : {"vfxConfetti", "vfxConfettiColor"}) {
        engine::NodeId b = e.FindChild(fx, burst);
        ASSERT_FALSE(b.IsNull()) << burst;
        const engine::Vec2 at = e.NodeToScreen(b).Apply({0, 0});
        EXPECT_GE(at.y, mouth - 1e-2f) << burst << " starts below the mouth";
        EXPECT_NEAR(at.x, glassX, 1e-2f) << burst << " is not over its tube";
        EXPECT_GT(e.Get(b)->particles->def.angle, 45.0f) << burst << " goes up";
    }
    float lowest = 1e9f;
    for (int frame = 0; frame < 18; ++frame) {
        Run("wait 0.0167");
        lowest = std::min(lowest, e.LocalPosition(t->lidObj).y);
        EXPECT_GE(lowest, rest.y - 1e-3f) << "the lid never sinks into the glass";
    }
    EXPECT_NEAR(e.LocalPosition(t->lidObj).y, rest.y, 1e-3f);
    EXPECT_FLOAT_EQ(e.Get(t->lidObj)->image->color.a, 1.0f);
    EXPECT_FLOAT_EQ(e.LocalScale(t->lidObj).x, 1.0f);
}

// Each layer reaches a little under the one below (no hairline where their
// edges meet between pixels); two hidden layers show a light line instead.
TEST_F(GameScene, LayersJoinWithoutAHairlineAndHiddenOnesShowALineBetween) {
    StartLevel(LevelJson({{1, 2, 3, 4}, {0, 0, 0, 0}}, static_cast<int>(TypeLevel::Hiden)));
    auto& e = session->engine();
    auto* t = gm().bottleControls[0];
    ASSERT_EQ(t->idWater, (std::vector<int32_t>{100, 100, 100, 4}));
    const engine::Color hidden = gm().GetColor(100);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const engine::Node* join = e.Get(t->imgJoin[k]);
        ASSERT_TRUE(e.ActiveInHierarchy(t->imgJoin[k]));
        // Across the box's lower edge, in the box's frame.
        EXPECT_LT(join->position.y - join->size.y / 2, 0.0f);
        EXPECT_GT(join->position.y + join->size.y / 2, 0.0f);
        const bool line = k == 1 || k == 2;
        if (line) {
            EXPECT_GT(join->image->color.r, hidden.r + 0.1f) << "a lighter line";
        } else {
            EXPECT_EQ(join->image->color, e.Get(t->imgWater[k])->image->color);
        }
    }
    EXPECT_FALSE(e.ActiveSelf(t->imgJoin[4])) << "no join above the liquid";
    EXPECT_FALSE(e.ActiveSelf(gm().bottleControls[1]->imgJoin[0])) << "an empty tube has none";
}

// The last tube's burst still plays when the win's dimming opens over the
// board: it is drawn above it.
TEST_F(GameScene, TheLastFinishBurstIsDrawnAboveTheWinsDimming) {
    StartLevel(LevelJson({{1, 0, 0, 0}, {1, 1, 1, 0}}));
    auto& e = session->engine();
    Run("tap 0\ntap 1");
    for (int frame = 0; frame < 200 && !gm().IsWinScreenShown(); ++frame)
        Run("wait 0.0167");
    ASSERT_TRUE(gm().IsWinScreenShown());
    Run("wait 0.05");
    auto* effect = e.FindObjectOfType<gameplay::EffectDoneBottle>();
    ASSERT_NE(effect, nullptr) << "the burst still plays";
    const engine::NodeId win = e.FindObjectOfType<gameplay::PopupWin>()->node();
    ASSERT_EQ(e.Parent(effect->node()), e.Parent(win));
    EXPECT_GT(e.SiblingIndex(effect->node()), e.SiblingIndex(win));
    EXPECT_GT(e.LiveParticles(e.FindChild(effect->node(), "vfxConfettiColor")), 0u);
}

TEST_F(GameScene, ExtraTubeGlassAndMouthFollowItsSlots) {
    StartLevel(LevelJson({{5, 5, 5, 0}, {0}, {6, 7, 0, 0}}));
    auto& e = session->engine();
    auto* x = gm().bottleControls[1];
    EXPECT_FLOAT_EQ(e.Get(x->imgBottle)->image->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(e.LocalPosition(x->trsPar[1]).y, -115);
    EXPECT_FLOAT_EQ(e.LocalPosition(x->trsClampHigh[1]).y, -115);
    x->AddSize();
    EXPECT_EQ(x->idWater, (std::vector<int32_t>{0, 0}));
    EXPECT_FLOAT_EQ(e.Get(x->imgBottle)->image->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(e.LocalPosition(x->trsPar[2]).y, 0);
    auto d = Run("tap 0\ntap 1\nwait 3\ndump");
    EXPECT_EQ(Tube(d[0], 1), (std::vector<int32_t>{5, 5}));
}

TEST_F(GameScene, LidAndBackgroundSkins) {
    StartLevel(LevelJson({{1, 1, 1, 1}, {2, 0, 0, 0}}));
    auto& e = session->engine();
    auto lid = [&] { return e.Get(gm().bottleControls[0]->lidImage)->image->sprite; };
    EXPECT_EQ(lid(), "lid:2");
    EXPECT_TRUE(e.ActiveSelf(gm().bottleControls[0]->lidObj)) << "finished at creation";
    struct Case {
        int page, entry;
        const char* picture;
    };
    for (Case c : {Case{0, 1, "lid:5"}, Case{0, 99, "lid:2"}, Case{7, 1, "lid:2"}}) {
        core::Settings().SetInt("typeWaterSelect", c.page);
        core::Settings().SetInt("indexWaterSelect", c.entry);
        gm().ChangeLid();
        EXPECT_EQ(lid(), c.picture);
    }
    UserDataManager::Instance().DataUser().curTheme = 9;
    gm().ChangeBg();
    EXPECT_EQ(e.FindObjectOfType<gameplay::BgControl>()->current(), "bg:9");
}

TEST(CameraSetup, HalfHeightByScreenShape) {
    gameplay::CameraSetup cs;
    struct Case {
        float aspect, half;
    };
    for (Case c : {Case{9 / 16.f, 2.618f}, Case{9 / 19.5f, 3.191f}, Case{9 / 22.f, 3.6f},
                   Case{0.36f, 4.091f}, Case{0.3f, 4.8f}}) {
        EXPECT_NEAR(cs.Fit(c.aspect).orthographicSize, c.half, 1e-3) << c.aspect;
    }
    EXPECT_NEAR(cs.Fit(0.3f).width, 2.88f, 1e-3);
}

TEST(AnchorPointWorldSpace, PinsToTheScreenPoint) {
    engine::Engine e;
    engine::NodeDef d;
    d.space = engine::Space::World;
    engine::NodeId n = e.CreateNode(d);
    auto* a = e.AddBehaviour<gameplay::AnchorPointWorldSpace>(n);
    a->anchorType = gameplay::AnchorPointWorldSpace::AnchorType::BotRight;
    e.Step(0.016f);
    const engine::Vec2 corner =
        e.camera().ScreenToWorld({static_cast<float>(e.camera().ScreenWidth()), 0});
    EXPECT_NEAR(e.WorldPosition(n).x, corner.x, 1e-4);
    EXPECT_NEAR(e.WorldPosition(n).y, corner.y, 1e-4);
    base::log::StartCapture();
    a->anchorType = static_cast<gameplay::AnchorPointWorldSpace::AnchorType>(12);
    a->Anchor();
    EXPECT_FALSE(base::log::StopCapture().empty()) << "a value outside the table is an error";
}

TEST_F(GameScene, DispatcherObjectRunsQueuedWorkAndSurvivesASceneChange) {
    StartLevel(LevelJson({{1, 2, 0, 0}, {2, 0, 0, 0}}));
    auto& d = core::MainThreadDispatcher::Instance();
    EXPECT_TRUE(d.IsReady());
    int ran = 0;
    d.RunOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    Run("wait 0.02");
    EXPECT_EQ(ran, 1);
    engine::NodeId node = session->engine().FindNode("MainThreadDispatcher");
    session->engine().LoadScene(gameplay::kGameSceneIndex);
    session->engine().Step(0.016f);
    EXPECT_TRUE(session->engine().IsAlive(node));
    EXPECT_EQ(session->engine().FindObjectsOfType<gameplay::MainThreadDispatcherObject>().size(),
              1u);
    session.reset();
    EXPECT_FALSE(d.IsReady()) << "without its object nothing would run the queue";
}

TEST_F(GameScene, SceneWakeCountsTheSession) {
    StartLevel(LevelJson({{1, 2, 0, 0}, {2, 0, 0, 0}}));
    EXPECT_EQ(core::Settings().GetInt("count_ss", 0), 1);
    EXPECT_FALSE(core::Settings().GetString("first_open_time", "").empty());
    EXPECT_EQ(core::Settings().GetInt("total_time_play", 0), 1);
}

TEST(HeadlessScript, BadLinesAreReportedWithTheirNumbers) {
    auto ok = gameplay::ParseScript("# a comment\n\ntap 0\nwait 0.5\ndump\nx3 on\nhint off\n");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->size(), 5u);
    auto bad = gameplay::ParseScript("tap\nwait -1\ndump\nfly 3\nundo now\ntap x\nx3 maybe");
    ASSERT_FALSE(bad.ok());
    for (const char* line : {"line 1:", "line 2:", "line 4:", "line 5:", "line 6:", "line 7:"})
        EXPECT_NE(bad.error().find(line), std::string::npos) << line;
    EXPECT_EQ(bad.error().find("line 3:"), std::string::npos);
}

// Through the executable, as a developer runs it.
TEST(HeadlessTool, RunsAScriptAndRefusesBadOnes) {
    const std::filesystem::path exe =
        std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "build the watersort target first";
    test_support::TempDir dir;
    const auto script = dir.path() / "s.txt";
    const auto out = dir.path() / "out.txt";
    const std::string level = test_support::TestData("play/levels/two_colours.json").string();
    auto run = [&](const std::string& text, const std::string& extra) {
        std::ofstream(script) << text;
        const std::string cmd = exe.string() + " --headless --script " + script.string() +
                                " --data-dir " + (dir.path() / "data").string() + extra + " > " +
                                out.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream in(out);
        return std::pair{WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {})};
    };
    auto [code, text] = run("tap 0\ntap 2\nwait 2\ndump\n", " --level-file " + level);
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("\"idWater\":[2,2,2,0]"), std::string::npos) << text;
    std::tie(code, text) = run("dump\njump 3\n", " --level-file " + level);
    EXPECT_EQ(code, 2);
    EXPECT_NE(text.find("line 2: unknown command 'jump'"), std::string::npos) << text;
    std::tie(code, text) = run("tap 9\n", " --level-file " + level);
    EXPECT_EQ(code, 1);
    EXPECT_NE(text.find("line 1: tap 9"), std::string::npos) << text;
}

// Asked for something it cannot do, the tool says so once and exits non-zero.
TEST(HeadlessTool, WhatItCannotDoIsAClearFailure) {
    const std::filesystem::path exe =
        std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "build the watersort target first";
    test_support::TempDir dir;
    const auto script = dir.path() / "s.txt";
    std::ofstream(script) << "dump\n";
    const auto folder = dir.path() / "a folder";
    std::filesystem::create_directories(folder);
    const auto refused = dir.path() / "refused.json";
    std::ofstream(refused) << R"({"data":[{"stick":[1,0,2,0]},{"stick":[2,1,0,0]}]})";
    const auto oddName = dir.path() / "odd\xff.json";
    const auto waitLong = dir.path() / "wait.txt";
    std::ofstream(waitLong) << "wait 1e9\ndump\n";
    struct Case {
        std::string args;
        int code;
        std::string says;
    };
    const std::string data = " --data-dir '" + (dir.path() / "data").string() + "'";
    const Case cases[] = {
        {"--script '" + waitLong.string() + "'", 2,
         "'wait' needs a number of seconds from 0 to 3600"},
        {"--script '" + folder.string() + "'", 1, folder.string() + " is a folder, not a file"},
        {"--script '" + script.string() + "' --level-file '" + folder.string() + "'", 1,
         folder.string() + " is a folder, not a level file"},
        {"--script '" + script.string() + "' --level-file '" + refused.string() + "'", 1,
         "tube 1 has an empty slot below a layer (slot 2)"},
        {"--script '" + script.string() + "' --level-file '" + oddName.string() + "'", 1,
         (dir.path() / "odd\\xff.json").string()},
    };
    const auto out = dir.path() / "out.txt";
    for (const Case& c : cases) {
        const std::string cmd =
            exe.string() + " --headless " + c.args + data + " > '" + out.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream in(out);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args << "\n" << text;
        const size_t at = text.find(c.says);
        EXPECT_NE(at, std::string::npos) << c.args << "\n" << text;
        EXPECT_EQ(text.find("\"tubes\""), std::string::npos) << "nothing of the script ran";
        EXPECT_EQ(text.find("\xff"), std::string::npos) << "no raw byte";
        if (c.says.find(dir.path().string()) != std::string::npos) {
            EXPECT_EQ(text.find(dir.path().string(), at + 1), std::string::npos)
                << "the path once: " << text;
        }
    }
}

}  // namespace

// The simulated ads answered from the script, through the executable.
TEST(HeadlessTool, AnswersTheSimulatedAds) {
    const std::filesystem::path exe =
        std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "build the watersort target first";
    test_support::TempDir dir;
    const auto script = dir.path() / "s.txt";
    const auto out = dir.path() / "out.txt";
    std::ofstream(script) << "wait 4\n"
                             "ad show rewarded ra_undo\nwait 1\ndump\nad close\nwait 1\ndump\n"
                             "wait 61\nad show rewarded ra_skip_level\nwait 1\nad reward\nwait 1\n"
                             "dump\nad close\n";
    const std::string cmd = exe.string() + " --headless --script " + script.string() +
                            " --data-dir " + (dir.path() / "data").string() + " > " + out.string() +
                            " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(out);
    std::vector<std::string> dumps;
    std::string errors;
    for (std::string l; std::getline(in, l);)
        (l.rfind("{", 0) == 0 ? dumps.emplace_back(l) : errors += l + "\n");
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    ASSERT_EQ(dumps.size(), 3u) << errors;
    EXPECT_NE(dumps[0].find("\"screen\":\"max rewarded"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find("\"adInFlight\":true"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[1].find("\"rewardsEarned\":0"), std::string::npos) << dumps[1];  // closed early
    EXPECT_NE(dumps[1].find("\"adInFlight\":false"), std::string::npos) << dumps[1];
    EXPECT_NE(dumps[2].find("\"rewardsEarned\":1"), std::string::npos) << dumps[2];
    EXPECT_NE(errors.find("ad close: no ad is on screen"), std::string::npos) << errors;
}

// A designer's check of a simulation file, through the tools executable.
TEST(AdsTool, SimulatePrintsTheRequestLogAndRefusesABadFile) {
    const std::filesystem::path exe =
        std::filesystem::path(WATERSORT_BINARY_DIR) / "app" / "watersort-tools";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "build the watersort-tools target first";
    test_support::TempDir dir;
    const auto good = dir.path() / "sim.json";
    const auto bad = dir.path() / "bad.json";
    const auto out = dir.path() / "out.txt";
    std::ofstream(good) << R"({"max": {"interstitial": {"countdown": 2, "revenue": 0.5}}})";
    std::ofstream(bad) << R"({"max": {"interstitial": {"fillRate": 1.5}}})";
    auto run = [&](const std::filesystem::path& file) {
        const std::string cmd = exe.string() + " ads simulate --config " + file.string() +
                                " --seconds 40 --every 30 > " + out.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream in(out);
        return std::pair{WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {})};
    };
    auto [code, text] = run(good);
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("max interstitial shown"), std::string::npos) << text;
    EXPECT_NE(text.find("ad_status _force_ads full_endgame _succeed"), std::string::npos) << text;
    EXPECT_NE(text.find("total 0.500"), std::string::npos) << text;
    std::tie(code, text) = run(bad);
    EXPECT_EQ(code, 2);
    EXPECT_NE(text.find("max.interstitial.fillRate: 1.5 is outside 0..1"), std::string::npos)
        << text;
}
