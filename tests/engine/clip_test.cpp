#include "engine/clip.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/particles.h"

namespace {

using engine::Engine;
using engine::NodeId;

TEST(Clip, ShippedClipsLoadWithEventsAtTheirEnds) {
    Engine e;
    for (const char* name : {"popupin", "popupout", "loadingon", "loadingout"}) {
        const engine::AnimationClip* c = e.clips().Find(name);
        ASSERT_NE(c, nullptr) << name;
        ASSERT_FALSE(c->events.empty()) << name;
        EXPECT_FLOAT_EQ(c->events.back().time, c->length) << name;
    }
}

TEST(Clip, PlayAppliesTracksAndFiresEventsThenCompletion) {
    Engine e;
    NodeId popup = e.CreateNode("popup");
    std::vector<std::string> seen;
    ASSERT_TRUE(e.PlayClip(popup, "popupin",
                           {.onEvent = [&](std::string_view ev) { seen.emplace_back(ev); },
                            .onComplete = [&] { seen.emplace_back("complete"); }}));
    EXPECT_FLOAT_EQ(e.LocalScale(popup).x, 0.6f);  // first frame shown at once
    EXPECT_FLOAT_EQ(e.Get(popup)->alpha, 0.0f);
    e.Step(0.15f);
    EXPECT_FLOAT_EQ(e.Get(popup)->alpha, 1.0f);
    EXPECT_TRUE(seen.empty());
    e.Step(0.15f);
    EXPECT_EQ(seen, (std::vector<std::string>{"EndIn", "complete"}));
    EXPECT_FLOAT_EQ(e.LocalScale(popup).x, 1.0f);
    EXPECT_FALSE(e.IsPlayingClip(popup));
}

TEST(Clip, AnEventMayStartTheNextClipOnTheSameNode) {
    // The loading curtain: at the end of "loadingon" it plays "loadingout".
    Engine e;
    NodeId curtain = e.CreateNode("curtain");
    std::vector<std::string> seen;
    e.PlayClip(curtain, "loadingon",
               {.onEvent =
                    [&](std::string_view ev) {
                        seen.emplace_back(ev);
                        e.PlayClip(curtain, "loadingout", {.onEvent = [&](std::string_view ev2) {
                                       seen.emplace_back(ev2);
                                   }});
                    },
                .onComplete = [&] { seen.emplace_back("on-complete"); }});
    e.Run(1.0f, 0.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"EndIn", "Deactive"}));
    EXPECT_FLOAT_EQ(e.Get(curtain)->alpha, 0.0f);
}

TEST(Clip, BadDataIsAnErrorAndUnknownClipIsRefused) {
    engine::ClipLibrary lib;
    EXPECT_FALSE(
        lib.LoadJson(
               "{\"clips\": {\"x\": {\"tracks\": [{\"property\": \"wobble\", \"keys\": []}]}}}")
            .ok());
    EXPECT_FALSE(lib.LoadJson("not json").ok());
    EXPECT_EQ(lib.size(), 0u);
    Engine e;
    base::log::StartCapture();
    EXPECT_FALSE(e.PlayClip(e.CreateNode("n"), "nosuchclip"));
    EXPECT_EQ(base::log::StopCapture().size(), 1u);
}

// Authored numbers a clip cannot play are refused, naming the clip and key
// (a double past float's range was cast regardless).
TEST(Clip, NumbersOutsideTheirBoundsAreRefusedNamingClipAndKey) {
    struct Case {
        const char* clip;
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {R"({"tracks": [{"property": "alpha", "keys": [[0, 0], [0.5, 1]]}], "length": 0.5})", ""},
        {R"({"tracks": [{"property": "alpha", "keys": [[1e300, 0]]}]})",
         "clip 'c' key time is 1e+300, outside 0 to 600"},
        {R"({"tracks": [{"property": "alpha", "keys": [[-1, 0]]}]})",
         "clip 'c' key time is -1, outside 0 to 600"},
        {R"({"tracks": [{"property": "scale", "keys": [[0, 1e40]]}]})",
         "clip 'c' key value is 1e+40, outside -1e+06 to 1e+06"},
        {R"({"events": [{"time": 9000, "name": "end"}]})",
         "clip 'c' event time is 9000, outside 0 to 600"},
        {R"({"length": -2})", "clip 'c' length is -2, outside 0 to 600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        engine::ClipLibrary lib;
        auto ok = lib.LoadJson(std::string(R"({"clips": {"c": )") + c.clip + "}}");
        if (*c.says == '\0') {
            EXPECT_TRUE(ok.ok()) << ok.error();
            EXPECT_EQ(lib.size(), 1u);
        } else {
            ASSERT_FALSE(ok.ok());
            EXPECT_NE(ok.error().find(c.says), std::string::npos) << ok.error();
            EXPECT_EQ(lib.size(), 0u);
        }
    }
}

TEST(Particles, BurstIsSimulatedAndExpires) {
    Engine e;
    NodeId fx = e.CreateNode(engine::NodeDef{.name = "fx", .position = {0, 100}});
    engine::ParticleBurstDef def;
    def.count = 30;
    def.lifetimeMin = def.lifetimeMax = 0.5f;
    def.spread = 0;  // straight up
    def.speedMin = def.speedMax = 100;
    def.gravity = {0, 0};
    e.Get(fx)->particles = engine::ParticleEmitter{def};
    e.PlayParticles(fx);
    EXPECT_EQ(e.LiveParticles(fx), 30u);
    e.Step(0.25f);
    EXPECT_NEAR(e.Get(fx)->particles->live[0].position.y, 125.0f, 1e-3);
    auto* renderer = dynamic_cast<engine::NullRenderer*>(&e.renderer());
    renderer->buildDrawList = true;
    e.Step(0.0f);
    EXPECT_EQ(renderer->drawList.items.size(), 30u);
    e.Step(0.3f);
    EXPECT_EQ(e.LiveParticles(fx), 0u);
}

}  // namespace
