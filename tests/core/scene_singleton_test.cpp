#include "core/scene_singleton.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::NodeId;

struct Spinner : core::SceneSingleton<Spinner> {};
struct Keeper : core::SceneSingleton<Keeper> {};

TEST(SceneSingleton, InstanceCreatesANodeNamedAfterTheTypeThatSurvivesSceneChange) {
    Engine e;
    e.RegisterScene(1, [](Engine&) {});
    EXPECT_FALSE(Spinner::IsInstanceExisting());
    Spinner* s = Spinner::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(e.Get(s->node())->name, "Spinner");
    EXPECT_TRUE(Spinner::IsInstanceExisting());
    EXPECT_EQ(Spinner::Instance(), s);
    EXPECT_EQ(e.FindObjectsOfType<Spinner>().size(), 1u);
    e.LoadScene(1);
    EXPECT_EQ(Spinner::Instance(), s);
    EXPECT_TRUE(e.Get(s->node())->dontDestroyOnLoad());
}

TEST(SceneSingleton, InstanceTakesTheSceneObjectAndItsSceneSetting) {
    Engine e;
    e.RegisterScene(0, [](Engine& en) {
        Keeper* k = en.AddBehaviour<Keeper>(en.CreateNode("authored"));
        k->dontDestroyOnLoad = false;  // the scene setting, before the scene wakes
    });
    e.RegisterScene(1, [](Engine&) {});
    e.LoadScene(0);
    Keeper* k = Keeper::Instance();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(e.Get(k->node())->name, "authored");
    e.LoadScene(1);
    EXPECT_FALSE(Keeper::IsInstanceExisting());  // destroyed with its scene
    EXPECT_FALSE(Keeper::instance);              // the registration reads as gone
    Keeper* fresh = Keeper::Instance();          // so a new one is made
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(e.Get(fresh->node())->name, "Keeper");
    EXPECT_TRUE(Keeper::IsInstanceExisting());
}

TEST(SceneSingleton, ASecondObjectWakingIsDestroyed) {
    Engine e;
    Spinner* first = Spinner::Instance();
    NodeId dupNode = e.CreateNode("duplicate");
    e.AddBehaviour<Spinner>(dupNode);
    e.Step(0.016f);
    EXPECT_FALSE(e.IsAlive(dupNode));
    EXPECT_EQ(Spinner::Instance(), first);
    EXPECT_TRUE(Spinner::IsInstanceExisting());  // the duplicate's end does not clear the flag
}

TEST(SceneSingleton, DestroyClearsTheFlagButKeepsTheRegistration) {
    Engine e;
    Spinner* s = Spinner::Instance();
    engine::BehaviourId id = s->id();
    e.Destroy(s->node());
    EXPECT_FALSE(Spinner::IsInstanceExisting());
    EXPECT_EQ(Spinner::instance.id(), id);
    EXPECT_EQ(Spinner::instance.Get(), nullptr);
}

TEST(SceneSingleton, AnEngineEndingClearsTheFlag) {
    {
        Engine e;
        Spinner::Instance();
        EXPECT_TRUE(Spinner::IsInstanceExisting());
    }
    EXPECT_FALSE(Spinner::IsInstanceExisting());
    EXPECT_EQ(Spinner::Instance(), nullptr);  // no engine: logged, null
}

}  // namespace

namespace {

struct Early : core::SceneSingleton<Early> {};

TEST(SceneSingleton, InstanceAskedForWhileTheSceneIsBuiltStillRegistersOnWake) {
    Engine e;
    Early* seen = nullptr;
    e.RegisterScene(0, [&](Engine& en) {
        en.AddBehaviour<Early>(en.CreateNode("authored"));
        seen = Early::Instance();  // found before it woke
    });
    e.LoadScene(0);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(e.IsAlive(seen->node()));  // not taken for a duplicate
    EXPECT_TRUE(Early::IsInstanceExisting());
    EXPECT_EQ(Early::Instance(), seen);
}

}  // namespace
