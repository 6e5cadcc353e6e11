// Taps and pours through the game scene, as the headless tool drives it.
#include <gtest/gtest.h>

#include "play/board/bottle_control.h"
#include "support/game_session.h"

namespace {

using test_support::LevelJson;
using Tubes = std::vector<std::vector<int>>;

class PourScenario : public test_support::GameSessionTest {
  protected:
    base::Json DumpTube(int i) { return Dump()["tubes"][static_cast<size_t>(i)]; }
};

TEST_F(PourScenario, AmountsMovedByTheRules) {
    struct Case {
        const char* name;
        Tubes level;
        bool hint;
        std::vector<int32_t> source, target;  // after the pour has played out
    };
    const Case cases[] = {
        {"same colour, room 3", {{1, 2, 2, 0}, {2, 0, 0, 0}}, false, {1, 0, 0, 0}, {2, 2, 2, 0}},
        {"room 2 of a run of 3", {{1, 2, 2, 2}, {3, 2, 0, 0}}, false, {1, 2, 0, 0}, {3, 2, 2, 2}},
        {"other top colour", {{1, 2, 2, 0}, {3, 3, 1, 0}}, false, {1, 2, 2, 0}, {3, 3, 1, 0}},
        {"full target", {{1, 1, 2, 2}, {3, 3, 4, 2}}, false, {1, 1, 2, 2}, {3, 3, 4, 2}},
        {"empty target takes the run",
         {{5, 5, 5, 0}, {0, 0, 0, 0}},
         false,
         {0, 0, 0, 0},
         {5, 5, 5, 0}},
        {"extra tube of one slot", {{5, 5, 5, 0}, {0}}, false, {5, 5, 0, 0}, {5}},
        {"hint mode ignores the colour",
         {{1, 2, 2, 0}, {3, 1, 0, 0}},
         true,
         {1, 0, 0, 0},
         {3, 1, 2, 2}},
        {"hint mode, full target", {{1, 2, 2, 0}, {3, 1, 4, 4}}, true, {1, 2, 2, 0}, {3, 1, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A third tube that is neither empty nor finished keeps the level from ending.
        Tubes level = c.level;
        level.push_back({6, 7, 0, 0});
        core::Settings().SetInt("amount_hint", 5);
        StartLevel(LevelJson(level));
        const auto rest = Run("dump");
        ASSERT_EQ(rest.size(), 1u);
        auto d =
            Run(std::string(c.hint ? "hint on\n" : "") + "tap 0\nwait 0.2\ntap 1\nwait 3\ndump");
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(Tube(d[0], 0), c.source);
        EXPECT_EQ(Tube(d[0], 1), c.target);
        EXPECT_EQ(d[0]["currentPickup"], -1);
        // Where it stood before the taps: both coordinates, not x against itself.
        EXPECT_EQ(d[0]["tubes"][0]["position"], rest[0]["tubes"][0]["position"])
            << "the source is back at rest";
        const bool moved = c.source != std::vector<int32_t>(c.level[0].begin(), c.level[0].end());
        EXPECT_EQ(d[0]["listUndo"], moved ? 1 : 0);
        if (c.hint) {
            EXPECT_EQ(d[0]["isHinting"], !moved) << "a pour that commits nothing keeps hint mode";
            EXPECT_EQ(core::Settings().GetInt("amount_hint", 5), moved ? 4 : 5);
        }
        session.reset();
    }
}

TEST_F(PourScenario, SelectionResults) {
    // tube 0 lifts, tube 1 is empty, tube 2 finished.
    StartLevel(LevelJson({{1, 2, 0, 0}, {0, 0, 0, 0}, {3, 3, 3, 3}, {2, 1, 0, 0}}));
    struct Step {
        const char* script;
        int pickup;
    };
    const Step steps[] = {
        {"tap 1", -1},                 // nothing lifted, empty: -2
        {"tap 2", -1},                 // nothing lifted, finished: -3
        {"tap 0", 0},                  // lift
        {"tap 0", -1},                 // the lifted one again: lowered
        {"tap 0", 0},  {"tap 2", -1},  // lifted, then a finished tube: lowered
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.script);
        auto d = Run(std::string(s.script) + "\nwait 0.2\ndump");
        EXPECT_EQ(d[0]["currentPickup"], s.pickup);
        const double y = d[0]["tubes"][0]["position"][1];
        EXPECT_NEAR(y, s.pickup == 0 ? 100 / gm().scale : 0, 0.01) << "lifted by 100 / scale";
    }
    auto* audio = dynamic_cast<engine::NullAudio*>(&session->engine().audio());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->CountPlayed("sfx/pickup"), 2);
    EXPECT_EQ(audio->CountPlayed("sfx/pickdown"), 2);
}

TEST_F(PourScenario, AReceivingTubeTakesAnotherPourButCannotBeLifted) {
    StartLevel(LevelJson({{3, 1, 0, 0}, {3, 1, 0, 0}, {1, 1, 0, 0}, {3, 2, 2, 0}}));
    Run("tap 0\ntap 2\nwait 0.05\ntap 2");
    EXPECT_EQ(gm().currentPickup, nullptr) << "a tube that is being filled is not lifted";
    auto d = Run("tap 1\ntap 2\nwait 0.35\ndump");
    const auto& t = d[0]["tubes"][2];
    EXPECT_EQ(t["countBottleinFill"], 2);
    EXPECT_EQ(Tube(d[0], 2), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(t["speedFill"].get<double>(), 2 * 0.5) << "twice the speed of one pour";
    EXPECT_FALSE(t["isFinish"]);
}

TEST_F(PourScenario, FinishTestRunsWhenTheLastOverlappingPourEnds) {
    StartLevel(LevelJson({{3, 1, 0, 0}, {3, 1, 0, 0}, {1, 1, 0, 0}, {3, 2, 2, 0}}));
    Run("tap 0\ntap 2\nwait 0.1\ntap 1\ntap 2");
    auto* target = gm().bottleControls[2];
    // The first pour ends 0.8 s after the first tap, the second 0.1 s later.
    const double firstEnd = StepUntil([&] { return target->countBottleinFill() == 1; });
    EXPECT_NEAR(firstEnd, 0.117 + 0.8, 0.04);
    EXPECT_FALSE(target->isFinish);
    const double secondEnd = StepUntil([&] { return target->countBottleinFill() == 0; });
    EXPECT_NEAR(secondEnd, 0.117 + 0.9, 0.04);
    EXPECT_TRUE(target->isFinish);
    EXPECT_FALSE(target->isFilling());
    EXPECT_FLOAT_EQ(target->valueWaterCurrent, 1.0f);
    auto& audio = session->engine().audio();
    EXPECT_EQ(dynamic_cast<engine::NullAudio&>(audio).CountPlayed("sfx/finish"), 1);
    EXPECT_EQ(dynamic_cast<engine::NullAudio&>(audio).CountPlayed("sfx/pour"), 1)
        << "the fill sound is not restarted while it plays";
    EXPECT_FALSE(target->audioSource.IsPlaying(audio));
    EXPECT_TRUE(session->engine().ActiveSelf(target->lidObj));
}

TEST_F(PourScenario, StreamPoolRunningOutLeavesThePourWithoutAStream) {
    gameplay::GameSceneDef def;
    def.streamPoolSize = 1;
    StartLevel(LevelJson({{3, 1, 0, 0}, {3, 1, 0, 0}, {1, 1, 0, 0}, {3, 2, 2, 0}}), def);
    auto d = Run("tap 0\ntap 2\ntap 1\ntap 2\nwait 0.35\ndump\nwait 3\ndump");
    EXPECT_TRUE(d[0]["tubes"][0]["waterFall"]);
    EXPECT_FALSE(d[0]["tubes"][1]["waterFall"]);
    EXPECT_EQ(d[0]["tubes"][2]["countBottleinFill"], 2);
    EXPECT_EQ(Tube(d[1], 1), (std::vector<int32_t>{3, 0, 0, 0}));
    EXPECT_TRUE(d[1]["tubes"][2]["isFinish"]);
    EXPECT_FALSE(d[1]["tubes"][0]["waterFall"]) << "the stream went back to the pool";
    EXPECT_NE(gm().GetImageWaterFall(), engine::NodeId{});
}

TEST_F(PourScenario, TimingsWithAndWithoutTripleSpeed) {
    struct Case {
        bool x3;
        int amount;
    };
    for (Case c : {Case{false, 2}, Case{true, 2}, Case{false, 1}, Case{true, 3}}) {
        SCOPED_TRACE(testing::Message() << "x3 " << c.x3 << " amount " << c.amount);
        std::vector<int> source{4, 0, 0, 0};
        for (int i = 0; i < c.amount; ++i)
            source[static_cast<size_t>(1 + i)] = 2;
        StartLevel(LevelJson({source, {2, 0, 0, 0}, {6, 7, 0, 0}}));
        Run(c.x3 ? "x3 on" : "dump");
        auto* s = gm().bottleControls[0];
        auto* t = gm().bottleControls[1];
        const double div = c.x3 ? 3 : 1;
        const double start = session->engine().clock().time;
        Run("tap 0\ntap 1");
        const double arrive = StepUntil([&] { return t->speedFill() > 0; }) - start;
        EXPECT_FLOAT_EQ(t->speedFill(), 0.5f * div) << "the pour brings its own fill speed";
        auto waveScale = [&] { return DumpTube(0)["waveScaleY"].get<double>(); };
        EXPECT_NEAR(waveScale(), 0.5, 1e-3) << "the source's wave has grown during the travel";
        const double waveHides = StepUntil([&] { return waveScale() < 0.499; }) - start;
        const double poured = StepUntil([&] { return !t->isFilling(); }) - start;
        EXPECT_NEAR(waveHides, arrive + std::max(0.0, 0.5 * c.amount / div - 0.1), 1.5 / 60)
            << "the source's wave starts to go 0.1 s before the pour ends";
        const double back = StepUntil([&] { return !s->isWorking; }) - start;
        const double frame = 1.0 / 60;
        EXPECT_NEAR(arrive, 0.3 / div, 1.5 * frame);
        EXPECT_NEAR(poured - arrive, 0.5 * c.amount / div, 1.5 * frame);
        EXPECT_NEAR(back - poured, 0.3 / div, 1.5 * frame);
        // The view's own speed is that of a pour without the booster, whenever
        // the booster was switched on.
        EXPECT_FLOAT_EQ(t->defaultSpeedFill, 0.5f);
        session.reset();
    }
}

TEST_F(PourScenario, TiltDirectionAnglesAndSiblingOrder) {
    // Tube 1 pours into tube 3 (right of centre: clockwise), then tube 2 into 0
    // (counter-clockwise).
    StartLevel(LevelJson({{1, 0, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}}));
    auto& e = session->engine();
    auto* s = gm().bottleControls[1];
    Run("tap 1\ntap 3");
    StepUntil([&] { return gm().bottleControls[3]->speedFill() > 0; });
    // Start angle for 2 empty slots from angleClamp2, read as 360 - a.
    EXPECT_NEAR(e.Rotation(s->node()), 360 - s->angleClamp2[2], 0.01);
    StepUntil([&] { return !gm().bottleControls[3]->isFilling(); });
    EXPECT_NEAR(e.Rotation(s->node()), 360 - s->angleClamp2[4], 0.01) << "end angle for e + amount";
    StepUntil([&] { return !s->isWorking; });
    EXPECT_EQ(e.SiblingIndex(s->node()), 0) << "after a clockwise pour: first child of its row";
    EXPECT_EQ(e.Rotation(s->node()), 0);

    auto* s2 = gm().bottleControls[2];
    Run("tap 2\ntap 0");
    StepUntil([&] { return gm().bottleControls[0]->speedFill() > 0; });
    EXPECT_NEAR(e.Rotation(s2->node()), s2->angleClamp1[2], 0.01);
    StepUntil([&] { return !s2->isWorking; });
    EXPECT_EQ(e.SiblingIndex(s2->node()), static_cast<int>(e.Children(s2->par).size()) - 1);
}

}  // namespace
