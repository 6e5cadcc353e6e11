#include "widgets/ios_control.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(IOSControl, AMessageStaysItsWholeSecondWhateverCameBefore) {
    engine::Engine e;
    meta::IOSControl* toast = meta::BuildIOSControl(e);
    ASSERT_EQ(meta::IOSControl::Instance(), toast);
    auto shown = [&] { return e.ActiveSelf(toast->textNoti); };
    toast->ShowMessage("first");
    e.Run(0.6f, kFrame);
    toast->ShowMessage("second");
    EXPECT_EQ(e.Get(toast->textNoti)->text->text, "second");
    e.Run(0.6f, kFrame);  // the first message's hide was due here
    EXPECT_TRUE(shown()) << "the earlier hide cut the newer message short";
    e.Run(0.45f, kFrame);
    EXPECT_FALSE(shown());
    // Real time: a paused game clock does not hold the toast up.
    e.SetTimeScale(0);
    toast->ShowMessage("third");
    e.Run(1.05f, kFrame);
    EXPECT_FALSE(shown());
}

TEST(IOSControl, OnePerProcessSurvivingSceneChanges) {
    engine::Engine e;
    e.RegisterScene(0, [](engine::Engine&) {});
    meta::IOSControl* first = meta::BuildIOSControl(e);
    const engine::BehaviourId second = meta::BuildIOSControl(e)->id();
    e.Step(kFrame);  // the second wakes, finds the first and removes itself
    EXPECT_EQ(meta::IOSControl::Instance(), first);
    EXPECT_EQ(e.GetBehaviour(second), nullptr) << "the second removed itself";
    e.LoadScene(0);
    ASSERT_NE(meta::IOSControl::Instance(), nullptr);
    meta::IOSControl::Instance()->ShowMessage("after the scene change");
    EXPECT_TRUE(e.ActiveSelf(meta::IOSControl::Instance()->textNoti));
}

}  // namespace
