#include "core/scene_singleton.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::NodeId;

struct Spinner : core::SceneSingleton<Spinner> {};
struct Keeper : core::SceneSingleton<Keeper> {};

TEST(SceneSingleton, TheFirstToWakeRegistersAndSurvivesSceneChange) {
    Engine e;
    e.RegisterScene(1, [](Engine&) {});
    EXPECT_EQ(Spinner::Instance(), nullptr) << "asking makes nothing";
    EXPECT_TRUE(e.FindObjectsOfType<Spinner>().empty());
    auto* s = e.AddBehaviour<Spinner>(e.CreateNode("spinner"));
    EXPECT_EQ(Spinner::Instance(), s);
    EXPECT_TRUE(Spinner::IsInstanceExisting());
    e.LoadScene(1);
    EXPECT_EQ(Spinner::Instance(), s);
    EXPECT_TRUE(e.Get(s->node())->dontDestroyOnLoad());
}

TEST(SceneSingleton, ASceneObjectWithTheSceneSettingGoesWithItsScene) {
    Engine e;
    e.RegisterScene(0, [](Engine& en) {
        Keeper* k = en.AddBehaviour<Keeper>(en.CreateNode("authored"));
        k->dontDestroyOnLoad = false;  // the scene setting, before the scene wakes
    });
    e.RegisterScene(1, [](Engine&) {});
    e.LoadScene(0);
    ASSERT_NE(Keeper::Instance(), nullptr);
    e.LoadScene(1);
    EXPECT_FALSE(Keeper::IsInstanceExisting());
    EXPECT_EQ(Keeper::Instance(), nullptr) << "the registration reads as gone";
}

TEST(SceneSingleton, ASecondObjectWakingIsDestroyed) {
    Engine e;
    auto* first = e.AddBehaviour<Spinner>(e.CreateNode("first"));
    NodeId dupNode = e.CreateNode("duplicate");
    e.AddBehaviour<Spinner>(dupNode);
    e.Step(0.016f);
    EXPECT_FALSE(e.IsAlive(dupNode));
    EXPECT_EQ(Spinner::Instance(), first);
    EXPECT_TRUE(Spinner::IsInstanceExisting());  // the duplicate's end does not clear the flag
}

TEST(SceneSingleton, DestroyOrTheEngineEndingClearsIt) {
    {
        Engine e;
        Spinner* s = e.AddBehaviour<Spinner>(e.CreateNode("s"));
        e.Destroy(s->node());
        EXPECT_FALSE(Spinner::IsInstanceExisting());
        EXPECT_EQ(Spinner::Instance(), nullptr);
        e.AddBehaviour<Spinner>(e.CreateNode("again"));
        EXPECT_TRUE(Spinner::IsInstanceExisting());
    }
    EXPECT_FALSE(Spinner::IsInstanceExisting());
    EXPECT_EQ(Spinner::Instance(), nullptr);
}

}  // namespace
