// The splash (scene 0), the loading curtain and the spinner on the null backends.
#include "screens/splash/splash.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/remote_config_controller.h"
#include "base/log.h"
#include "engine/engine.h"
#include "support/test_support.h"
#include "widgets/loading_control.h"
#include "widgets/popup_loading.h"

namespace {

class SplashTest : public test_support::MemorySettingsFixture {
  protected:
    // The engine is created after the base fixture is set up and destroyed before it is torn down,
    // so the settings the fixture provides outlive everything that may use them.
    void SetUp() override {
        MemorySettingsFixture::SetUp();
        engine_ = std::make_unique<engine::Engine>();
        engine_->platform().version = "1.2.3";
        meta::RegisterSplashScene(*engine_);
        // Scene 1 stands in for the game and only counts its loads, so the tests can time the
        // change of scene without building a board.
        engine_->RegisterScene(1, [this](engine::Engine&) { ++gameLoads_; });
    }
    void TearDown() override {
        engine_.reset();
        MemorySettingsFixture::TearDown();
    }
    std::unique_ptr<engine::Engine> engine_;
    int gameLoads_ = 0;
};

TEST_F(SplashTest, FirstLaunchShowsTheVersionThenLoadsTheGameAfterTwoSecondsAndStoresFirstOpen) {
    // Starts from a rate other than 60, so the value read below proves that the splash scene set
    // it.
    engine_->SetTargetFrameRate(30);
    engine_->LoadScene(meta::kSplashSceneIndex);
    engine_->Run(0.1f);
    EXPECT_EQ(engine_->targetFrameRate(), 60);
    auto* splash = engine_->FindObjectOfType<meta::Splash>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(engine_->Get(splash->textVersion)->text->text, "VERSION - 1.2.3");
    EXPECT_FALSE(settings().HasKey("FIRSTOPEN"));
    // 0.1 + 1.8 = 1.9 s have passed when no load is expected, and 2.1 s after the next run, which
    // brackets the two-second hold without depending on the exact frame.
    engine_->Run(1.8f);
    EXPECT_EQ(gameLoads_, 0);
    engine_->Run(0.2f);
    EXPECT_EQ(gameLoads_, 1);
    EXPECT_EQ(engine_->activeScene(), 1);
    EXPECT_EQ(settings().GetInt("FIRSTOPEN", 0), 1);
}

// The browser build holds no version time: its page showed the loading
// while the game downloaded, so the game scene comes at the first frames.
TEST_F(SplashTest, NoVersionTimeLoadsTheGameAtOnce) {
    // Registers the splash scene again, this time with a hold of 0 in place of the default from
    // SetUp().
    meta::RegisterSplashScene(*engine_, 0.0f);
    engine_->LoadScene(meta::kSplashSceneIndex);
    // Three frames are 0.05 s, far below the usual two seconds.
    for (int f = 0; f < 3; ++f)
        engine_->Step(1.0f / 60);
    EXPECT_EQ(gameLoads_, 1);
    EXPECT_EQ(settings().GetInt("FIRSTOPEN", 0), 1);
}

// No hard cut: the splash stays over the game scene's first frames, fills
// its bar from where it stood, then fades out and goes.
TEST_F(SplashTest, TheSplashHandsOverByFillingItsBarThenFadingOverTheGame) {
    engine::NodeId gameRoot;
    // Takes the place of the counting scene from SetUp(), so gameLoads_ says nothing in this test.
    // The lambda writes gameRoot by reference when the scene loads.
    engine_->RegisterScene(1, [&](engine::Engine& e) { gameRoot = e.CreateNode("Game"); });
    engine_->LoadScene(meta::kSplashSceneIndex);
    engine_->Run(2.0f);
    auto* splash = engine_->FindObjectOfType<meta::Splash>();
    ASSERT_NE(splash, nullptr);
    // After 2.0 s the hold ends within a frame or so, depending on rounding. Stepping frame by
    // frame stops at the start of the hand-over, from which the fill and fade times below are
    // measured.
    for (int f = 0; f < 5 && !splash->handingOver(); ++f)
        engine_->Step(1.0f / 60);
    ASSERT_EQ(engine_->activeScene(), 1);
    ASSERT_EQ(engine_->FindObjectOfType<meta::Splash>(), splash)
        << "the splash outlives the scene change";
    ASSERT_TRUE(splash->handingOver());
    // The id is copied because the splash is destroyed at the end of the fade; from then on only
    // the id may be asked about, not the pointer.
    const engine::NodeId root = splash->node();
    EXPECT_EQ(engine_->Roots().back(), root) << "drawn over the game scene";
    auto fill = [&] { return engine_->Get(splash->fillLoading)->image->fillAmount; };
    auto alpha = [&] { return engine_->Get(root)->alpha; };
    // The bar stands near 0.4 after two seconds, so it must not have jumped ahead when the scene
    // changed.
    EXPECT_LT(fill(), 0.6f);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    engine_->Run(meta::Splash::kHandOverFillTime);
    EXPECT_FLOAT_EQ(fill(), 1.0f);
    // The bar is full while the splash is still almost opaque, so the fade begins only after the
    // filling.
    EXPECT_GT(alpha(), 0.9f);
    engine_->Run(meta::Splash::kHandOverFadeTime / 2);
    EXPECT_NEAR(alpha(), 0.5f, 0.1f);
    // The extra 0.05 s, three frames at 60 per second, leaves room for rounding and for the
    // removal of the node.
    engine_->Run(meta::Splash::kHandOverFadeTime / 2 + 0.05f);
    EXPECT_FALSE(engine_->IsAlive(root)) << "gone once faded";
    EXPECT_TRUE(engine_->IsAlive(gameRoot));
}

TEST_F(SplashTest, LaterLaunchesLoadTheGameAtTheSameTime) {
    settings().SetInt("FIRSTOPEN", 1);
    engine_->LoadScene(meta::kSplashSceneIndex);
    engine_->Run(1.9f);
    EXPECT_EQ(gameLoads_, 0);
    engine_->Run(0.2f);
    EXPECT_EQ(gameLoads_, 1);
}

TEST_F(SplashTest, LaterLaunchesWaitTheRemoteTimeForTheAppOpenAd) {
    // No ad can be shown here, so the game comes right after the wait.
    for (auto [remote, gameAt] : {std::pair{7, 9.0f}, std::pair{-3, 7.0f}}) {
        SCOPED_TRACE(remote);
        // Each round needs a new engine, so the fixture is cycled by hand. gameLoads_ is not reset
        // by SetUp() and has to be cleared separately.
        TearDown();
        SetUp();
        gameLoads_ = 0;
        settings().SetInt("FIRSTOPEN", 1);
        engine_->LoadScene(meta::kSplashSceneIndex);
        engine_->Run(0.1f);
        auto* rc = Analytics::RemoteConfigController::Instance();
        ASSERT_NE(rc, nullptr);
        rc->isFirebaseInitialized = true;
        rc->startapp_enable = 1;
        rc->time_load_startapp = remote;
        // With the 0.1 s already run this ends 0.1 s before the expected moment, and the next run
        // ends 0.1 s after it: 8.9 s and 9.1 s for the first pair.
        engine_->Run(gameAt - 0.2f);
        EXPECT_EQ(gameLoads_, 0);
        engine_->Run(0.2f);
        EXPECT_EQ(gameLoads_, 1);
    }
}

TEST_F(SplashTest,
       TheLoadingBarFillsFromTheStartToHalfInTwoAndAHalfSecondsThenFullHalfASecondLater) {
    meta::Splash* s = meta::BuildSplashScene(*engine_);
    ASSERT_NE(s, nullptr);
    s->gameSceneIndex = 99;  // not registered: the splash stays to be watched
    auto fill = [&] { return engine_->Get(s->fillLoading)->image->fillAmount; };
    engine_->Run(1.25f);
    // The first stretch is linear: 1.25 s of 2.5 s is half of it, and half of 0.5 is 0.25. In the
    // same way 2.0 s gives 0.4.
    EXPECT_NEAR(fill(), 0.25f, 0.02f);
    engine_->Run(0.75f);
    EXPECT_NEAR(fill(), 0.4f, 0.02f);  // what a first launch shows as it goes on at 2 s
    engine_->Run(0.5f);
    EXPECT_NEAR(fill(), 0.5f, 0.02f);
    engine_->Run(0.25f);
    // 2.75 s in all: half of the last half second, so halfway from 0.5 to 1. The final check at
    // 3.75 s shows that the bar stays at 1.
    EXPECT_NEAR(fill(), 0.75f, 0.02f);
    engine_->Run(1.0f);
    EXPECT_FLOAT_EQ(fill(), 1.0f);
}

TEST_F(SplashTest, TheCurtainRunsTheNewestActionOnceBehindItAndBlocksTapsWhileShown) {
    meta::LoadingControl* c = meta::BuildLoadingControl(*engine_);
    engine::NodeDef bd;
    bd.size = {200, 200};
    bd.image = engine::Image{};
    engine::NodeId below = engine_->CreateNode(bd);
    // Puts the node behind the curtain, so a hit on it means that the curtain let the tap through.
    engine_->SetAsFirstSibling(below);
    int first = 0, second = 0;
    c->Open([&] { ++first; });
    engine_->Run(0.1f);
    c->Open([&] { ++second; });  // before it has closed: replaces the first
    EXPECT_TRUE(c->shown());
    EXPECT_NE(engine_->HitTest({360, 640}), below);
    // 0.6 s after the first Open() the screen is covered and the action has run. The replaced
    // action must never run, and the next 0.6 s must not run the newer one again.
    engine_->Run(0.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    engine_->Run(0.6f);
    EXPECT_FALSE(c->shown());
    EXPECT_EQ(second, 1);
    EXPECT_EQ(engine_->HitTest({360, 640}), below);
}

TEST_F(SplashTest, ASplashLayoutLackingANodeIsOneErrorNamingFileAndNode) {
    // Adds a splash layout that has fillLoading but lacks textVersion, so exactly one required
    // node is missing.
    ASSERT_TRUE(engine_->layouts()
                    .Add("splash", R"({"nodes": [{"name": "Splash", "children": [
                      {"name": "fillLoading", "image": {}}]}]})")
                    .ok());
    base::log::StartCapture();
    EXPECT_EQ(meta::BuildSplashScene(*engine_), nullptr);
    auto lines = base::log::StopCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, base::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "layouts/splash.json: no node \"textVersion\" (the splash needs it)");
}

TEST_F(SplashTest, EveryShippedLayoutBuilds) {
    // Walks the folder, so a newly added layout is tested without a change here. The file name
    // without its extension is the layout's name.
    for (const auto& f : std::filesystem::directory_iterator(
             std::filesystem::path(WATERSORT_ASSETS_DIR) / "layouts")) {
        SCOPED_TRACE(f.path().filename().string());
        auto r = engine_->layouts().Instantiate(*engine_, f.path().stem().string());
        EXPECT_TRUE(r.ok()) << r.error();
    }
}

TEST_F(SplashTest, TheSpinnerTurnsOnlyWhileLoading) {
    meta::PopupLoading* p = meta::BuildPopupLoading(*engine_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(meta::PopupLoading::Instance(), p);
    p->ShowLoading();
    engine_->Run(10.0f / 60.0f);
    const float turned = engine_->Rotation(p->loading);
    // Ten frames at 60 per second turn it by ten steps of angel. The absolute value leaves the
    // direction open, and the tolerance allows one frame more or less.
    EXPECT_NEAR(std::fabs(turned), 10 * p->angel, p->angel + 0.01f);
    p->HideLoading();
    EXPECT_FALSE(engine_->ActiveSelf(p->loading));
    engine_->Run(0.5f);
    // Hiding keeps the angle reached; it neither turns on nor goes back to 0.
    EXPECT_FLOAT_EQ(engine_->Rotation(p->loading), turned);
}

}  // namespace
