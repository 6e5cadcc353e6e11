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
