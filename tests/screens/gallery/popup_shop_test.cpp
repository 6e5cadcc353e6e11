// The theme gallery through the real game scene headless: the grid's shape
// by window width, the 150-gem random unlock (exact price, too few gems,
// nothing left), kinds kept apart on select and claim, the ad offered only
// for a locked skin of the kind shown and paid once, and the refresh after
// an unlock; what its opening makes and asks to draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings_store.h"
#include "engine/ui/list_view.h"
#include "profile/settings_keys.h"
#include "profile/user_data_manager.h"
#include "screens/gallery/popup_shop.h"
#include "screens/shop/shop_controller.h"
#include "support/game_session.h"
#include "support/reward_hooks.h"

namespace {

using gameplay::PopupShop;

// Rewarded ads as RewardHooks, and the shop events kept.
struct GalleryHooks : test_support::RewardHooks {
    std::vector<std::string> shopEvents;
    void ShopEvent(std::string_view action) override { shopEvents.emplace_back(action); }
};

class Gallery : public test_support::GameSessionTest {
  protected:
    void Start() {
        gameplay::GameSceneDef def;
        def.hooks = &hooks;
        StartLevel(test_support::LevelJson({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}}), def);
        gallery = session->engine().FindObjectOfType<PopupShop>(true);
        ASSERT_NE(gallery, nullptr);
        gallery->openFreeGemPopup = [this] { ++freeGemPopups; };
        Run("press btnShop\nwait 0.5\npress btnGallery\nwait 0.5");
        ASSERT_TRUE(gallery->shown());
    }
    UserDataManager& Profile() { return UserDataManager::Instance(); }
    bool Owned(int32_t id) {
        const auto& ids = Profile().DataUser().idsSkinUnlocked;
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    bool Active(engine::NodeId n) { return session->engine().ActiveInHierarchy(n); }
    // The profile as the store holds it now.
    std::string StoredProfile() { return core::Settings().GetString("dud27", ""); }

    GalleryHooks hooks;
    PopupShop* gallery = nullptr;
    int freeGemPopups = 0;
};

TEST_F(Gallery, NarrowWindowShowsThreeTilesARowIn13Rows) {
    Start();
    EXPECT_EQ(hooks.shopEvents, std::vector<std::string>{"_start"});  // sent when shown
    EXPECT_EQ(gallery->countItemInRow, 3);
    EXPECT_EQ(
        session->engine().GetBehaviour<engine::ListView>(gallery->m_LoopListViewTheme)->rowCount(),
        13);
}

TEST_F(Gallery, WideWindowShowsFourTilesARowIn10Rows) {
    screenWidth = 1920;
    screenHeight = 1080;
    Start();
    EXPECT_EQ(gallery->countItemInRow, 4);
    EXPECT_EQ(gallery->RowCount(), 10);
}

TEST_F(Gallery, ExactlyTheGemPriceBuysOneSkinAndLeavesNothing) {
    Start();
    Profile().DataUser().coin = 150;
    const size_t owned = Profile().DataUser().idsSkinUnlocked.size();
    Run("press buttonUnlock");
    EXPECT_EQ(Profile().DataUser().coin, 0);
    ASSERT_EQ(Profile().DataUser().idsSkinUnlocked.size(), owned + 1);
    const int32_t bought = gallery->idUnlockNew;
    EXPECT_EQ(Profile().dic_themeDatas().at(bought).typeSkin, TypeSkin::Theme);
    EXPECT_TRUE(Active(gallery->popupRewardTheme));
    // Paid and unlocked together on disk.
    EXPECT_NE(StoredProfile().find("\"coin\":0"), std::string::npos);
    // Claim uses it as the background.
    Run("press btnClaimNewSkin");
    EXPECT_EQ(Profile().DataUser().curTheme, bought);
    EXPECT_FALSE(Active(gallery->popupRewardTheme));
}

TEST_F(Gallery, TooFewGemsSpendNothingAndOpenTheFreeGemPopup) {
    Start();
    Profile().DataUser().coin = 149;
    const auto before = Profile().DataUser().idsSkinUnlocked;
    Run("press buttonUnlock");
    EXPECT_EQ(Profile().DataUser().coin, 149);
    EXPECT_EQ(Profile().DataUser().idsSkinUnlocked, before);
    EXPECT_EQ(gm().lastMessage, "Not enough diamonds!");
    EXPECT_EQ(freeGemPopups, 1);
}

TEST_F(Gallery, NothingLeftToUnlockChargesNothing) {
    Start();
    gallery->SwapShop(2);  // lids
    for (int32_t id : std::vector<int32_t>(Profile().idsLockLid()))
        ASSERT_TRUE(Profile().UnlockLid(id, true, false));
    Profile().DataUser().coin = 500;
    Run("press buttonUnlock");
    EXPECT_EQ(Profile().DataUser().coin, 500);
    EXPECT_FALSE(Active(gallery->popupRewardTheme));
}

TEST_F(Gallery, TubeTileSelectedOrClaimedNeverBecomesTheBackground) {
    Start();
    ASSERT_TRUE(Profile().UnlockBottle(4, true, false));
    const int32_t theme = Profile().DataUser().curTheme;
    gallery->OnClickTheme(4);  // a tube tile while themes are shown
    EXPECT_EQ(gallery->typeSkin, TypeSkin::Bottle);
    Run("press buttonSelect");
    EXPECT_EQ(Profile().DataUser().curBottle, 4);
    EXPECT_EQ(Profile().DataUser().curTheme, theme);
    // The board shows that glass (skin 4 is a flask).
    Run("wait 0.5");
    EXPECT_EQ(gm().tubeTemplate.name, "flask");
    // A tube bought for gems and claimed is the tube in use, not the background.
    Profile().DataUser().coin = 150;
    Run("press buttonUnlock\npress btnClaimNewSkin");
    EXPECT_EQ(Profile().dic_themeDatas().at(gallery->idUnlockNew).typeSkin, TypeSkin::Bottle);
    EXPECT_EQ(Profile().DataUser().curBottle, gallery->idUnlockNew);
    EXPECT_EQ(Profile().DataUser().curTheme, theme);
}

TEST_F(Gallery, AdIsOfferedOnlyForALockedSkinOfTheKindShown) {
    Start();
    gallery->OnClickTheme(0);  // owned background
    EXPECT_FALSE(Active(gallery->buttonAds));
    gallery->OnClickTheme(3);  // locked background
    EXPECT_TRUE(Active(gallery->buttonAds));
    gallery->OnClickTheme(5);  // locked lid: no ad unlocks lids
    EXPECT_FALSE(Active(gallery->buttonAds));
    gallery->OnClickAds();
    EXPECT_TRUE(hooks.placements.empty());
    EXPECT_FALSE(Owned(5));
}

TEST_F(Gallery, AdUnlockPaysOnlyWhenEarnedOnceAndRefreshesTheGrid) {
    Start();
    gallery->OnClickTheme(3);
    hooks.mode = test_support::RewardHooks::Mode::Refuse;  // closed early
    Run("press buttonAds");
    EXPECT_FALSE(Owned(3));
    hooks.mode = test_support::RewardHooks::Mode::Hold;
    Run("press buttonAds");
    ASSERT_EQ(hooks.held.size(), 1u);
    auto again = hooks.held.front();
    hooks.PayHeld();
    EXPECT_TRUE(Owned(3));
    EXPECT_EQ(Profile().DataUser().curTheme, 3);
    EXPECT_NE(StoredProfile().find("\"curTheme\":3"), std::string::npos);
    const size_t owned = Profile().DataUser().idsSkinUnlocked.size();
    again();
    EXPECT_EQ(Profile().DataUser().idsSkinUnlocked.size(), owned);
    // The tile shows it owned and in use at once.
    const engine::NodeId tile = gallery->TileOf(3);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(Active(session->engine().FindChild(tile, "goLock")));
    EXPECT_TRUE(Active(session->engine().FindChild(tile, "goSelectedTile")));
}

TEST_F(Gallery, LidInUseIsTheLidOnTheBoard) {
    Start();
    ASSERT_TRUE(Profile().UnlockLid(20, true, false));
    gallery->OnClickTheme(20);
    Run("press buttonSelect");
    EXPECT_EQ(Profile().DataUser().curLid, 20);
    const int index = meta::settings::Get(meta::settings::kIndexWaterSelect);
    EXPECT_EQ(gm().sprLid[0][static_cast<size_t>(index)], "lid:20");
}

TEST_F(Gallery, SecondTapOnTheHighlightedLockedSkinOpensThePreview) {
    Start();
    gallery->OnClickTheme(6);
    EXPECT_FALSE(Active(gallery->panelBackShop));
    EXPECT_TRUE(Active(session->engine().FindChild(gallery->TileOf(6), "iconPreview")));
    gallery->OnClickTheme(6);
    EXPECT_TRUE(Active(gallery->panelBackShop));
    Run("press btnClosePreview");
    EXPECT_FALSE(Active(gallery->panelBackShop));
}

TEST_F(Gallery, TheShopUnderItIsNotDrawnWhileCoveredAndComesBackAsItCloses) {
    Start();
    engine::Engine& e = session->engine();
    auto* shop = e.FindObjectOfType<gameplay::ShopController>(true);
    ASSERT_NE(shop, nullptr);
    const engine::Image& shopDim = *e.Get(shop->popupRoot)->image;
    const engine::Image& ownDim = *e.Get(gallery->popupRoot)->image;
    // In: the shop's panel is hidden and its dimming folded into the gallery's (0.6 twice).
    EXPECT_FALSE(e.ActiveSelf(shop->panelShop));
    EXPECT_FALSE(shopDim.enabled);
    EXPECT_NEAR(ownDim.color.a, 0.84f, 1e-3f);
    EXPECT_TRUE(shop->shown());
    // Back: the shop is seen again while the gallery goes out, as it was.
    Run("press btnBack");
    EXPECT_TRUE(e.ActiveSelf(shop->panelShop));
    EXPECT_TRUE(shopDim.enabled);
    EXPECT_NEAR(ownDim.color.a, 0.6f, 1e-3f);
    Run("wait 0.5\npress btnGallery\nwait 0.5");
    EXPECT_FALSE(e.ActiveSelf(shop->panelShop));
    Run("press btnBack\nwait 0.5\npress btnCloseShop\nwait 0.5");
    EXPECT_FALSE(shop->shown());
    EXPECT_TRUE(e.ActiveSelf(shop->panelShop));
}

// Over the open shop the board is blocked by the shop's dimmer already: the
// play blocker stays hidden (shown, it would make the shop be drawn anew in
// every frame of the gallery's opening). Opened alone, the gallery blocks
// play while it moves, as every popup does; neither way leaves it shown.
TEST_F(Gallery, PlayBlockerOnlyWhenNotOverTheShopAndNeverLeftShown) {
    Start();
    engine::Engine& e = session->engine();
    auto* shop = e.FindObjectOfType<gameplay::ShopController>(true);
    ASSERT_NE(shop, nullptr);
    const engine::NodeId blocker = gm().objBlockRaycast;
    Run("press btnBack");
    EXPECT_FALSE(Active(blocker)) << "closing over the shop";
    Run("wait 0.5\npress btnGallery");
    EXPECT_FALSE(Active(blocker)) << "opening over the shop";
    Run("wait 0.5\npress btnBack\nwait 0.5\npress btnCloseShop\nwait 0.5");
    ASSERT_FALSE(shop->shown());
    EXPECT_FALSE(Active(blocker));
    gallery->Open();
    Run("wait 0.02");
    EXPECT_TRUE(Active(blocker)) << "opening alone";
    Run("wait 0.5");
    EXPECT_FALSE(Active(blocker));
    gallery->OnClickBack();
    Run("wait 0.02");
    EXPECT_TRUE(Active(blocker)) << "closing alone";
    Run("wait 0.5");
    EXPECT_FALSE(Active(blocker));
    EXPECT_FALSE(gallery->shown());
}

// The grid's rows are made at the scene's load: opening the gallery (first
// or again) makes none, and fills each shown row once.
TEST_F(Gallery, RowsAreMadeAtLoadAndOpeningFillsEachShownRowOnce) {
    gameplay::GameSceneDef def;
    def.hooks = &hooks;
    StartLevel(test_support::LevelJson({{1, 1, 2, 2}, {2, 2, 1, 1}, {0, 0, 0, 0}}), def);
    engine::Engine& e = session->engine();
    gallery = e.FindObjectOfType<PopupShop>(true);
    ASSERT_NE(gallery, nullptr);
    auto* list = e.GetBehaviour<engine::ListView>(gallery->m_LoopListViewTheme);
    const std::vector<engine::NodeId> pool = list->pool();
    ASSERT_GE(pool.size(), 4u) << "a viewport of rows and one more";
    Run("press btnShop\nwait 0.5");
    const int fills = list->fills();
    Run("press btnGallery");
    EXPECT_EQ(list->pool(), pool);
    EXPECT_EQ(list->fills() - fills, static_cast<int>(pool.size()));
    EXPECT_TRUE(session->engine().ActiveSelf(gallery->TileOf(0)));  // the rows show the skins
    Run("wait 0.5\npress btnBack\nwait 0.5\npress btnGallery\nwait 0.5");
    EXPECT_EQ(list->pool(), pool);
}

}  // namespace
