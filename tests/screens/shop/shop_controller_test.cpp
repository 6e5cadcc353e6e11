// The skins shop through the real game scene headless: tile states and
// markers of a fresh install, a damaged stored selection, dots and texts per
// tab, rewarded unlocks (paid, refused, held and paid twice, later pages),
// and applying on close (nothing when nothing changed, a tube change made
// during a pour applied once the pour ends).
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "engine/ui/scroll_area.h"
#include "play/board/bottle_control.h"
#include "profile/settings_keys.h"
#include "screens/shop/shop_controller.h"
#include "support/game_session.h"
#include "support/reward_hooks.h"

namespace {

using gameplay::ShopController;
using gameplay::shop::ShopKind;
namespace ms = meta::settings;

class Shop : public test_support::GameSessionTest {
  protected:
    void Start() {
        gameplay::GameSceneDef def;
        def.hooks = &hooks;
        StartLevel(test_support::LevelJson({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}}), def);
        shop = session->engine().FindObjectOfType<ShopController>(true);
        ASSERT_NE(shop, nullptr);
    }
    void OpenShop() {
        Run("press btnShop\nwait 0.5");
        ASSERT_TRUE(shop->shown());
    }
    void CloseShop() { Run("press btnCloseShop\nwait 0.5"); }
    bool Active(engine::NodeId n) { return session->engine().ActiveInHierarchy(n); }
    const gameplay::ShopTile& Tile(ShopKind k, int page, int item) {
        return shop
            ->tiles[static_cast<size_t>(k)][static_cast<size_t>(page)][static_cast<size_t>(item)];
    }
    int DotsShown() {
        int n = 0;
        for (engine::NodeId d : session->engine().Children(shop->listPaperControl))
            n += session->engine().ActiveSelf(d) ? 1 : 0;
        return n;
    }
    std::string Text(engine::NodeId n) { return session->engine().Get(n)->text->text; }

    test_support::RewardHooks hooks;
    ShopController* shop = nullptr;
};

TEST_F(Shop, FreshInstallMarksItemZeroAndBadgesTheLockedFirstPageTiles) {
    Start();
    // A page with fewer pictures than slots: the shipped page 1 is full.
    gm().tubeTemplates.pages[1].resize(2);
    OpenShop();
    engine::Engine& e = session->engine();
    // A tube tile shows its skin as the board draws it (glass and decoration).
    EXPECT_EQ(e.Get(Tile(ShopKind::Tube, 0, 0).imgItem)->image->sprite, "skin:1");
    for (ShopKind k : {ShopKind::Tube, ShopKind::Theme, ShopKind::Lid}) {
        EXPECT_EQ(e.Parent(shop->MarkerOf(k)), shop->TileNode(k, 0, 0));
        EXPECT_FALSE(Active(Tile(k, 0, 0).objLock));
    }
    // Items from 2 of page 0 wait for an ad.
    EXPECT_TRUE(Active(Tile(ShopKind::Tube, 0, 2).objAds));
    Run("press toggleLid");
    EXPECT_FALSE(Active(Tile(ShopKind::Lid, 0, 1).objAds));
    EXPECT_TRUE(Active(Tile(ShopKind::Lid, 0, 2).objAds));
    EXPECT_TRUE(Active(Tile(ShopKind::Lid, 0, 2).objLock));
    // Later pages are locked without a badge; slots past the pictures are empty.
    EXPECT_FALSE(Active(Tile(ShopKind::Tube, 1, 0).objAds));
    EXPECT_TRUE(session->engine().ActiveSelf(Tile(ShopKind::Tube, 1, 0).objLock));
    EXPECT_EQ(Tile(ShopKind::Tube, 1, 2).index, -1);
    EXPECT_FALSE(session->engine().ActiveSelf(Tile(ShopKind::Tube, 1, 2).node));
    shop->Select(ShopKind::Tube, 1, 2);
    EXPECT_TRUE(hooks.placements.empty());
    EXPECT_EQ(ms::Get(ms::kTypeTubeSelect), 0);
}

TEST_F(Shop, DamagedStoredSelectionFallsBackToItemZero) {
    core::Settings().SetInt("indexWaterSelect", 999);
    core::Settings().SetInt("typeTubeSelect", -4);
    Start();
    OpenShop();
    EXPECT_EQ(session->engine().Parent(shop->objSelectWater), shop->TileNode(ShopKind::Lid, 0, 0));
    EXPECT_EQ(session->engine().Parent(shop->objSelectTube), shop->TileNode(ShopKind::Tube, 0, 0));
    // Closing applies nothing: the damaged value and item 0 name the same tile.
    const uint32_t serial = gm().boardSerial();
    CloseShop();
    EXPECT_EQ(gm().boardSerial(), serial);
}

TEST_F(Shop, EachTabHasItsOwnDotsAndDescriptions) {
    Start();
    OpenShop();
    struct Case {
        const char* toggle;
        ShopKind kind;
        const char* title;
    };
    for (const Case& c :
         {Case{"toggleTube", ShopKind::Tube, "Tube"}, Case{"toggleTheme", ShopKind::Theme, "Theme"},
          Case{"toggleLid", ShopKind::Lid, "Lid"}}) {
        Run(std::string("press ") + c.toggle);
        const auto& cat = shop->catalogs[static_cast<size_t>(c.kind)];
        EXPECT_EQ(Text(shop->txtTile), c.title);
        EXPECT_EQ(DotsShown(), cat.PageCount()) << c.title;
        EXPECT_EQ(Text(shop->txtDes), cat.Description(0)) << c.title;
    }
    // The tube tab has two pages: the second page's text when it is centred.
    Run("press toggleTube");
    session->engine().GetBehaviour<engine::ScrollArea>(shop->panelTube)->ScrollToPage(1, false);
    EXPECT_EQ(Text(shop->txtDes), shop->catalogs[0].Description(1));
    EXPECT_NE(shop->catalogs[0].Description(1), shop->catalogs[0].Description(0));
}

TEST_F(Shop, RewardedUnlockPaysOnceWhenEarnedAndIsStoredWhenGranted) {
    Start();
    OpenShop();
    Run("press toggleLid");
    const std::string key = gameplay::shop::UnlockKey(ShopKind::Lid, 0, 3);
    // Refused: nothing changes.
    hooks.mode = test_support::RewardHooks::Mode::Refuse;
    shop->Select(ShopKind::Lid, 0, 3);
    EXPECT_EQ(core::Settings().GetInt(key, 0), 0);
    EXPECT_EQ(ms::Get(ms::kIndexWaterSelect), 0);
    // Held, then reported twice: one unlock, stored before the tile shows it.
    hooks.mode = test_support::RewardHooks::Mode::Hold;
    shop->Select(ShopKind::Lid, 0, 3);
    shop->Select(ShopKind::Lid, 0, 3);  // a second tap while the ad shows asks for nothing
    ASSERT_EQ(hooks.held.size(), 1u);
    auto reward = hooks.held.front();
    hooks.PayHeld();
    EXPECT_EQ(core::Settings().GetInt(key, 0), 1);
    EXPECT_EQ(ms::Get(ms::kIndexWaterSelect), 3);
    EXPECT_FALSE(Active(Tile(ShopKind::Lid, 0, 3).objAds));
    EXPECT_EQ(session->engine().Parent(shop->objSelectWater), shop->TileNode(ShopKind::Lid, 0, 3));
    shop->Select(ShopKind::Lid, 0, 0);
    reward();  // the network reports the same reward again
    EXPECT_EQ(ms::Get(ms::kIndexWaterSelect), 0);
    EXPECT_EQ(hooks.placements, (std::vector<std::string>{"ra_unlock_lid", "ra_unlock_lid"}));
}

TEST_F(Shop, LockedLaterPageTileAsksForNoAd) {
    Start();
    OpenShop();
    shop->Select(ShopKind::Tube, 1, 0);
    EXPECT_TRUE(hooks.placements.empty());
    EXPECT_EQ(ms::Get(ms::kTypeTubeSelect), 0);
    EXPECT_EQ(gm().lastMessage, "Find more skins in the Gallery!");
}

TEST_F(Shop, ThemeTileBecomesTheBoardsBackgroundOnClose) {
    Start();
    OpenShop();
    Run("press toggleTheme\npress itemTheme_0_1");
    const int32_t id = shop->catalogs[1].skinIds[0][1];
    EXPECT_NE(UserDataManager::Instance().DataUser().curTheme, id);  // not before closing
    CloseShop();
    EXPECT_EQ(UserDataManager::Instance().DataUser().curTheme, id);
}

TEST_F(Shop, GoingBackToTheOpeningChoiceAppliesNothing) {
    Start();
    OpenShop();
    const uint32_t serial = gm().boardSerial();
    shop->Select(ShopKind::Tube, 0, 1);
    shop->Select(ShopKind::Tube, 0, 0);
    CloseShop();
    EXPECT_EQ(gm().boardSerial(), serial);
}

TEST_F(Shop, TubeChosenDuringAPourIsAppliedWhenThePourEnds) {
    Start();
    Run("tap 0\ntap 2");
    ASSERT_TRUE(gm().IsBoardBusy());
    const uint32_t serial = gm().boardSerial();
    shop->Open();
    shop->Select(ShopKind::Tube, 0, 1);
    shop->Close();
    EXPECT_EQ(gm().boardSerial(), serial);  // not under the running pour
    Run("wait 3");
    EXPECT_NE(gm().boardSerial(), serial);
    EXPECT_EQ(gm().tubeTemplate.name, "slim");
    const base::Json d = Dump();
    EXPECT_EQ(Tube(d, 0), (std::vector<int32_t>{1, 1, 0, 0}));
    EXPECT_EQ(Tube(d, 1), (std::vector<int32_t>{2, 2, 1, 1}));
    EXPECT_EQ(Tube(d, 2), (std::vector<int32_t>{2, 2, 0, 0}));
}

}  // namespace
