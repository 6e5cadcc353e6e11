// Every screen at every window shape the way a finger meets it: each shipped
// layout on its own, and the game scene with its HUD, hint mode, the ad
// banner, the ad screen, the win popup, the level map and the guides, at phone and desktop
// shapes and after a resize. Every shown tap target is whole inside the
// window, reachable (or under a modal backdrop), and overlaps no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/engine.h"
#include "play/session/gameplay_manager.h"
#include "play/session/tutorials.h"
#include "profile/user_data_manager.h"
#include "screens/hud/ui_control.h"
#include "screens/rewards/popup_win.h"
#include "screens/notifications/notification_controller.h"
#include "screens/popups/small_popups.h"
#include "screens/rating/rate_control.h"
#include "support/game_session.h"
#include "support/reach_check.h"
#include "support/temp_dir.h"

namespace {

struct Shape {
    int w, h;
};
constexpr Shape kShapes[] = {{360, 640}, {400, 900}, {720, 1280}, {1080, 2400}, {1280, 720}};

std::string Name(Shape s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

std::string Lines(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& l : v)
        out += "\n  " + l;
    return out;
}

// Each shipped layout file alone: every tap target shown with its parents
// (nothing else of the file), in a fresh build at each shape.
TEST(LayoutGallery, EveryShippedLayoutsTapTargetsAreInsideAndReachableAtEveryShape) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(fs::path(WATERSORT_ASSETS_DIR) / "layouts"))
        if (f.path().extension() == ".json")
            files.push_back(f.path().stem().string());
    ASSERT_GE(files.size(), 8u);
    int checked = 0;
    for (const Shape s : kShapes) {
        for (const std::string& file : files) {
            engine::Engine e({.screenWidth = s.w, .screenHeight = s.h});
            auto first = e.layouts().Instantiate(e, file);
            ASSERT_TRUE(first.ok()) << first.error();
            // The targets of this file, by name, then each on its own.
            std::vector<std::string> names;
            for (const auto& [name, id] : first->nodes) {
                const engine::Node* n = e.TryGet(id);
                if (n && n->image && n->image->raycastTarget && e.HandlerOf(id) == id)
                    names.push_back(name);
            }
            for (engine::NodeId r : first->roots)
                e.Destroy(r);
            for (const std::string& name : names) {
                SCOPED_TRACE(file + " " + name + " at " + Name(s));
                auto ui = e.layouts().Instantiate(e, file);
                ASSERT_TRUE(ui.ok());
                e.Step(0);  // the widgets start
                for (engine::NodeId n = ui->Find(name); n; n = e.Parent(n))
                    e.SetActive(n, true);
                e.LayoutPass();
                const auto problems = test_support::FingerProblems(e);
                EXPECT_TRUE(problems.empty()) << Lines(problems);
                EXPECT_TRUE(engine::ReachOf(e, ui->Find(name)).reachable);
                for (engine::NodeId r : ui->roots)
                    e.Destroy(r);
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 5 * 14) << "the HUD's buttons at least";
}

class GameGallery : public test_support::GameSessionTest {
  protected:
    engine::Engine& E() { return session->engine(); }
    engine::NodeId N(const char* name) { return E().FindNode(name); }

    // A board (sixteen tubes in two rows of eight; or seven, 4 + 3, the
    // largest tubes two rows draw) with every HUD piece a player can see at
    // once: all boosters, skip, the extra-tube bubble, the triple-speed
    // label and the message banner.
    void StartBusyHud(Shape s, bool small = false) {
        screenWidth = s.w;
        screenHeight = s.h;
        core::Settings().SetInt("highest_level", 10);
        core::Settings().SetInt("current_level1", 10);
        core::Settings().SetInt("amount_lose", 5);
        core::Settings().SetInt("amount_lose_noti_tube", 5);
        // The rating prompt (offered at every tenth level start) stays away.
        core::Settings().SetInt("rate_confirm", 1);
        gameplay::GameSceneDef def;
        def.startLevel = small ? *level::ParseLevel(test_support::LevelJson({{1, 2, 3, 4},
                                                                             {4, 3, 2, 1},
                                                                             {2, 1, 4, 3},
                                                                             {3, 4, 1, 2},
                                                                             {5, 5, 5, 5},
                                                                             {0, 0, 0, 0},
                                                                             {0, 0, 0, 0}}))
                               : *level::ReadLevelFile(test_support::TestData(
                                     "frontend/levels/fourteen_colours.json"));
        Boot(std::move(def));
        ASSERT_TRUE(gm().hasBoard);
        Run("wait 0.5");
        gm().uiControl->ShowTimeX3(1500);
        gm().uiControl->ActiveBlockAds("Watch an ad to get it");
        Run("wait 0.6");
        ASSERT_TRUE(E().ActiveInHierarchy(N("skipLevelButton")));
        ASSERT_TRUE(E().ActiveInHierarchy(N("notiTube")));
        ASSERT_TRUE(E().ActiveInHierarchy(N("btnBonusBottle")));
    }
    void Banner(bool on) {
        // No ad system in these sessions: the view leaves the strip as it is set.
        E().SetActive(N("AdBanner"), on);
        Run("wait 0.1");
    }
    void Expect(const std::string& where) {
        const auto problems = test_support::FingerProblems(E());
        EXPECT_TRUE(problems.empty()) << where << ":" << Lines(problems);
    }
    std::map<std::string, engine::ScreenRect> Rects() {
        std::map<std::string, engine::ScreenRect> out;
        for (const auto& t : test_support::ShownTapTargets(E()))
            out[t.name] = t.reach.rect;
        return out;
    }
};

TEST_F(GameGallery, ThePlayScreenItsHintModeAdsAndWinPopupFitEveryShape) {
    for (const Shape s : kShapes) {
        for (int k = 0; k < 4; ++k) {
            const bool banner = k % 2 == 1, small = k >= 2;
            const std::string at = Name(s) + (small ? ", seven tubes" : ", sixteen tubes") +
                                   (banner ? ", with the banner" : "");
            StartBusyHud(s, small);
            Banner(banner);
            Expect(at + ", playing");
            // The strip and the booster row: the row sits above the strip's top.
            if (banner) {
                const float stripTop = E().ScreenRectOf(N("AdBanner")).y1;
                for (const char* b : {"btnHint", "btnReplay", "btnX3", "btnUndo", "btnBonusBottle"})
                    EXPECT_GE(E().ScreenRectOf(N(b)).y0, stripTop - 0.5f) << at << " " << b;
            }
            Run("press btnHint");
            ASSERT_TRUE(gm().isHinting) << at << ": " << lastErr;
            ASSERT_TRUE(E().ActiveInHierarchy(N("popupHint")));
            Expect(at + ", hint mode");
            Run("press btnHint");
            // A full-screen ad over it all, its close button in the window's corner.
            E().SetActive(N("AdScreen"), true);
            E().SetActive(N("btnCloseAd"), true);
            E().LayoutPass();
            Expect(at + ", an ad on screen");
            EXPECT_TRUE(engine::ReachOf(E(), N("btnCloseAd")).reachable) << at;
            const engine::ScreenRect close = E().ScreenRectOf(N("btnCloseAd"));
            EXPECT_GT(close.x1, s.w - 80 * E().camera().CanvasScale()) << at << ": top-right";
            EXPECT_GT(close.y1, s.h - 80 * E().camera().CanvasScale()) << at;
            E().SetActive(N("AdScreen"), false);
            // Both bars part-way, so no hand-off locks Next (each run counts a win).
            DataUser& profile = UserDataManager::Instance().DataUser();
            profile.currentLevelChest = 1;
            profile.nextLevelSkin = profile.level + 2;
            gm().winScreen->Show(1);
            Run("wait 1.5");
            ASSERT_TRUE(session->engine().FindObjectOfType<gameplay::PopupWin>()->nextReady());
            Expect(at + ", the win popup");
            EXPECT_TRUE(engine::ReachOf(E(), N("btnNext")).reachable) << at;
            session.reset();
        }
    }
}

TEST_F(GameGallery, TheSettingsRatingAndSmallPopupsFitEveryShape) {
    for (const Shape s : kShapes) {
        const std::string at = Name(s);
        StartBusyHud(s, true);
        Run("press btnSetting\nwait 0.5");
        ASSERT_TRUE(E().ActiveSelf(N("SettingPopup"))) << at << ": " << lastErr;
        Expect(at + ", the settings popup");
        Run("press btnStars\nwait 0.5");
        ASSERT_TRUE(E().ActiveSelf(N("PopupRating"))) << at << ": " << lastErr;
        Expect(at + ", the star popup");
        Run("press btnCloseRating\nwait 0.5\nkey Escape\nwait 0.5");
        ASSERT_TRUE(E().ActiveSelf(N("PopupSetting"))) << at << ": " << lastErr;
        Expect(at + ", the pause panel");
        Run("press btnContinue\nwait 0.5");
        auto popups = [&](auto shown) {
            shown();
            Run("wait 0.5");
        };
        popups([&] { E().FindObjectOfType<gameplay::RateControl>(true)->Open(); });
        Expect(at + ", the rate prompt");
        Run("press btnLaterRate\nwait 0.5");
        popups([&] {
            E().FindObjectOfType<gameplay::NotificationController>(true)
                ->RequestNotificationPermission();
        });
        Expect(at + ", the notification permission");
        Run("press btnDenyNotifications\nwait 0.5");
        popups([&] { E().FindObjectOfType<gameplay::PopupEndGame>(true)->ShowPopup(5); });
        Expect(at + ", out of moves");
        Run("press btnRetryEndGame\nwait 0.5");
        popups([&] { E().FindObjectOfType<gameplay::PopupLevelHard>(true)->ShowPopup(); });
        Expect(at + ", the hard-level offer");
        Run("press btnPlayHard\nwait 0.5");
        popups([&] { E().FindObjectOfType<gameplay::PopupRemoveAds>(true)->ShowPopup(); });
        Expect(at + ", the no-ads offer");
        Run("press btnCloseRemoveAds\nwait 0.5");
        for (const char* p :
             {"SettingPopup", "PopupRating", "PopupSetting", "RateControl",
              "PopupNotificationPermission", "PopupEndGame", "PopupLevelHard", "PopupRemoveAds"})
            EXPECT_FALSE(E().ActiveSelf(N(p))) << at << ": " << p << " left open";
        session.reset();
    }
}

TEST_F(GameGallery, TheGuidesFitEveryShapeAndTheirButtonStaysReachable) {
    for (const Shape s : kShapes) {
        for (bool banner : {false, true}) {
            const std::string at = Name(s) + (banner ? " with the banner" : "");
            screenWidth = s.w;
            screenHeight = s.h;
            // Level 5's gift of an extra tube: its button over the HUD's.
            core::Settings().SetInt("current_level1", 5);
            core::Settings().SetInt("highest_level", 5);
            core::Settings().SetInt("is_tutorial_tube", 0);
            gameplay::GameSceneDef def;
            def.recordStartLevel = true;
            StartLevel(test_support::LevelJson({{1, 2, 1, 2}, {2, 1, 2, 1}, {0, 0, 0, 0}}, 0, 5),
                       def);
            ASSERT_TRUE(gm().tutorials.tutorialTube->shown()) << at;
            Banner(banner);
            Expect(at + ", the extra-tube guide");
            const engine::Reach r = engine::ReachOf(E(), N("trsBtn"));
            EXPECT_TRUE(r.reachable) << at;
            // Over the HUD's own button, wherever the HUD put it.
            const engine::ScreenRect a = E().ScreenRectOf(N("trsBtn"));
            const engine::ScreenRect b = E().ScreenRectOf(N("btnBonusBottle"));
            EXPECT_NEAR((a.x0 + a.x1) / 2, (b.x0 + b.x1) / 2, 1) << at;
            EXPECT_NEAR((a.y0 + a.y1) / 2, (b.y0 + b.y1) / 2, 1) << at;
            session.reset();
            // Level 1's first guide over a board of two tubes.
            core::Settings().SetInt("current_level1", 1);
            core::Settings().SetInt("highest_level", 1);
            StartLevel(test_support::LevelJson({{1, 2, 1, 0}, {2, 1, 2, 0}}, 0, 1), def);
            ASSERT_TRUE(gm().tutorials.tutorial1->shown()) << at;
            Banner(banner);
            Expect(at + ", the first guide");
            session.reset();
        }
    }
}

TEST_F(GameGallery, TheLevelMapFitsEveryShapeAtRestAndMidFling) {
    for (const Shape s : kShapes) {
        const std::string at = Name(s);
        StartBusyHud(s);
        core::Settings().SetInt("highest_level", 60);
        Run("press btnMap\nwait 0.5");
        ASSERT_TRUE(E().ActiveInHierarchy(N("ScrollViewCustom"))) << at << ": " << lastErr;
        Expect(at + ", the map");
        for (const char* b : {"btnCloseMap", "btnGotoLocation", "btnLevel10"})
            EXPECT_TRUE(engine::ReachOf(E(), N(b)).reachable) << at << " " << b;
        // Rows part way out of the list at both ends.
        Run("scroll ScrollViewCustom 170 4\nwait 0.05");
        Expect(at + ", the map mid-fling");
        session.reset();
    }
}

TEST_F(GameGallery, AResizeLaysOutLikeAFreshStartAtTheNewShape) {
    // The last pair keeps the banner's pixels while the board's units change.
    const std::pair<Shape, Shape> pairs[] = {{{1280, 720}, {400, 900}},
                                             {{400, 900}, {1280, 720}},
                                             {{720, 1280}, {360, 640}},
                                             {{400, 900}, {400, 1000}}};
    for (const auto& [from, to] : pairs) {
        for (bool banner : {false, true}) {
            const std::string at =
                Name(from) + " to " + Name(to) + (banner ? " with the banner" : "");
            StartBusyHud(to);
            Banner(banner);
            const auto fresh = Rects();
            const float freshScale = gm().scale;
            session.reset();
            StartBusyHud(from);
            Banner(banner);
            E().SetScreenSize(to.w, to.h);
            Run("wait 0.1");
            Expect(at);
            EXPECT_FLOAT_EQ(gm().scale, freshScale) << at;
            const auto resized = Rects();
            ASSERT_EQ(resized.size(), fresh.size()) << at;
            for (const auto& [name, r] : fresh) {
                ASSERT_TRUE(resized.count(name)) << at << " " << name;
                const engine::ScreenRect& q = resized.at(name);
                EXPECT_NEAR(q.x0, r.x0, 1) << at << " " << name;
                EXPECT_NEAR(q.y0, r.y0, 1) << at << " " << name;
                EXPECT_NEAR(q.x1, r.x1, 1) << at << " " << name;
                EXPECT_NEAR(q.y1, r.y1, 1) << at << " " << name;
            }
            session.reset();
        }
    }
}

}  // namespace

namespace {

TEST_F(GameGallery, TheShopAndTheGalleryFitEveryShapeAndClose) {
    for (const Shape s : kShapes) {
        const std::string at = Name(s);
        StartBusyHud(s, true);
        Run("press btnShop\nwait 0.5");
        ASSERT_TRUE(E().ActiveSelf(N("ShopPopup"))) << at << ": " << lastErr;
        for (const char* tab : {"toggleTube", "toggleTheme", "toggleLid"}) {
            Run(std::string("press ") + tab + "\nwait 0.1");
            Expect(at + ", shop " + tab);
        }
        Run("press btnGallery\nwait 0.5");
        ASSERT_TRUE(E().ActiveSelf(N("PopupShop"))) << at << ": " << lastErr;
        Expect(at + ", gallery");
        Run("press btnBack\nwait 0.5\npress btnCloseShop\nwait 0.5");
        EXPECT_FALSE(E().ActiveSelf(N("PopupShop"))) << at;
        EXPECT_FALSE(E().ActiveSelf(N("ShopPopup"))) << at;
        EXPECT_FALSE(gm().IsBlocking()) << at;
    }
}

}  // namespace

namespace {

// `press NAME` and the `ui` dump find a widget by its name: two shown tap
// targets of one name would leave one of them unreachable by name.
TEST_F(GameGallery, ShownTapTargetsHaveNamesOfTheirOwn) {
    StartBusyHud(kShapes[0], true);
    const auto check = [&](const std::string& where) {
        std::map<std::string, int> seen;
        for (const engine::Button* b : E().FindObjectsOfType<engine::Button>(true)) {
            if (E().ActiveInHierarchy(b->node()))
                ++seen[E().Get(b->node())->name];
        }
        for (const auto& [name, n] : seen)
            EXPECT_EQ(n, 1) << where << ": " << n << " shown buttons are named " << name;
    };
    check("playing");
    Run("press btnShop\nwait 0.5");
    ASSERT_TRUE(E().ActiveSelf(N("ShopPopup"))) << lastErr;
    check("the shop");
    Run("press btnGallery\nwait 0.5");
    ASSERT_TRUE(E().ActiveSelf(N("PopupShop"))) << lastErr;
    check("the gallery");
    Run("press btnBack\nwait 0.5\npress btnCloseShop\nwait 0.5\npress btnMap\nwait 0.8");
    ASSERT_TRUE(E().ActiveInHierarchy(N("btnCloseMap"))) << lastErr;
    check("the map");
}

}  // namespace
