#include "screens/game/game_scene.h"

#include "ads/ads_system.h"
#include "ads/internet_connection_manager.h"
#include "analytics/remote_config_controller.h"
#include "analytics/tracker_controller.h"
#include "base/log.h"
#include "core/config.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "play/board/anchor_point_world_space.h"
#include "play/board/bg_control.h"
#include "play/board/border_vfx.h"
#include "play/board/camera_setup.h"
#include "play/board/game_vfx_controller.h"
#include "play/session/gameplay_manager.h"
#include "play/session/tutorials.h"
#include "profile/user_data_manager.h"
#include "screens/ads/ad_screen_view.h"
#include "screens/gallery/popup_shop.h"
#include "screens/game/scene_context.h"
#include "screens/game/scene_objects.h"
#include "screens/hud/hud_banner_inset.h"
#include "screens/hud/ui_control.h"
#include "screens/map/map_list_control.h"
#include "screens/no_moves/no_moves_prompt.h"
#include "screens/rewards/popup_reward_chest.h"
#include "screens/rewards/popup_reward_theme.h"
#include "screens/rewards/popup_win.h"
#include "screens/rewards/reward_control.h"
#include "screens/rewards/rewards.h"
#include "screens/shop/shop_controller.h"
#include "screens/notifications/notification_controller.h"
#include "screens/popups/small_popups.h"
#include "screens/rating/popup_rating.h"
#include "screens/rating/rate_control.h"
#include "screens/settings/music_player.h"
#include "screens/settings/popup_setting.h"
#include "screens/settings/setting_popup.h"
#include "widgets/ios_control.h"
#include "widgets/ui_layout.h"

namespace gameplay {

namespace {

// The small popups, the settings and pause popups with the music, the rating
// prompt and star popup, and the notifications, over the HUD in that order.
void BuildSettingsScreens(engine::Engine& e, const SceneContext& ctx, UIControl* hud) {
    auto build = [&](const char* name) {
        auto l = e.layouts().Instantiate(e, name, ctx.canvas);
        if (!l.ok())
            e.layouts().ReportError(l.error());
        return l;
    };
    if (auto popups = build("popups"); popups.ok())
        BindSmallPopups(e, *popups, ctx);
    auto settings = build("settings");
    if (!settings.ok())
        return;
    SettingPopup* setting = SettingPopup::Bind(e, *settings, ctx);
    PopupSetting* pause = PopupSetting::Bind(e, *settings, ctx);
    MusicPlayer* music = nullptr;
    if (!settings->roots.empty()) {
        music = e.AddBehaviour<MusicPlayer>(settings->roots.front());
        music->profile = ctx.profile;
    }
    if (pause != nullptr) {
        pause->music = music;
        pause->openDeveloperPanel = ctx.openDeveloperPanel;
        if (!settings->roots.empty())
            e.AddBehaviour<PauseKeyWatch>(settings->roots.front())->panel = pause;
    }
    if (setting != nullptr) {
        setting->music = music;
        if (hud != nullptr) {
            if (auto* b = e.GetBehaviour<engine::Button>(hud->btnSetting)) {
                b->clickSound.clear();  // Open plays it
                b->BindClick(setting->node(), [setting] { setting->Open(); });
            }
        }
    }
    if (auto rating = build("rating"); rating.ok()) {
        if (RateControl* rate = RateControl::Bind(e, *rating, ctx); rate != nullptr) {
            if (GameplayManager* gm = ctx.play.Get())
                gm->rateView = rate;
        }
        PopupRating* stars = PopupRating::Bind(e, *rating, ctx);
        if (setting != nullptr && stars != nullptr)
            setting->openStarPopup = [stars] { stars->ShowRating(); };
    }
    if (auto notes = build("notifications"); notes.ok())
        NotificationController::Bind(e, *notes, ctx);
}

}  // namespace

GameplayManager* BuildGameScene(engine::Engine& e, const GameSceneDef& def) {
    // The play controller first: it wakes before every other object of the scene.
    engine::NodeId gmNode = e.CreateNode("GameplayManager");
    auto* gm = e.AddBehaviour<GameplayManager>(gmNode);
    gm->hooks = def.hooks != nullptr ? def.hooks : &DefaultPlayHooks();
    gm->random = def.random;
    gm->startLevel = def.startLevel;
    gm->recordStartLevel = def.recordStartLevel;

    EnsureMainThreadDispatcher(e);
    // The analytics sink and remote configuration outlive the scene; a second
    // load of the scene finds them.
    Analytics::EnsureTrackerController(e);
    Analytics::EnsureRemoteConfigController(e);
    InAppAdvertising::EnsureAdsControllerObject(e);
    e.AddBehaviour<meta::InternetConnectionManagerObject>(
        e.CreateNode("InternetConnectionManager"));
    // A second profile object (the scene loaded again) removes itself when it wakes.
    e.AddBehaviour<UserDataManagerObject>(e.CreateNode("UserDataManager"));
    gm->levelRecords = e.AddBehaviour<DataLevelManagerObject>(e.CreateNode("DataLevelManager"));

    // World space (camera fitting, background, win confetti), then the
    // board on the height canvas, then the UI canvas: HUD, guides, blocker,
    // message, win screen (drawn in that order).
    auto layout = e.layouts().Instantiate(e, "game_scene");
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return gm;
    }
    engine::NodeId camera, bgNode, spriteRenderer, vfxNode, streamTemplate, boardCanvas, uiCanvas;
    engine::LayoutBinder bind(*layout, "the game scene");
    bind.Node("Main Camera", camera)
        .Node("Background", bgNode)
        .Node("spriteRenderer", spriteRenderer)
        .Node("GameVfx", vfxNode)
        .Node("BoardCanvas", boardCanvas)
        .Node("GameCanvas", uiCanvas)
        .Node("Board", gm->bottleParent)
        .Node("ParentBottle", gm->parenttBottle)
        .Node("RowUp", gm->parentOfBottle[0])
        .Node("RowSingle", gm->parentOfBottle[1])
        .Node("RowDown", gm->parentOfBottle[2])
        .Node("StreamPool", gm->streamPool)
        .Node("imgWaterFall", streamTemplate)
        .Node("objBlockRaycast", gm->objBlockRaycast)
        .Node("objActiveHint", gm->objActiveHint)
        .Node("Message", gm->messageText);
    if (!bind.FinishOrReport(e.layouts())) {
        return gm;
    }

    e.AddBehaviour<CameraSetup>(camera);
    auto* bg = e.AddBehaviour<BgControl>(bgNode);
    gm->background = bg;
    bg->spriteRenderer = spriteRenderer;
    for (int id = 0; id < UserDataManager::idThemeMax; ++id)
        bg->sprBg.push_back("bg:" + std::to_string(id));
    e.AddBehaviour<GameVfxController>(vfxNode)->Build();
    gm->border = BuildVfxBgBorder(e);
    if (def.developerTools)
        def.developerTools(e);

    // The stream pool: the layout's stream is the first, copies make the rest.
    const int pool = def.streamPoolSize >= 0
                         ? def.streamPoolSize
                         : core::config::GetInRange<int>("board", "/streamPoolSize", 4, 1, 64);
    for (int i = 0; i < pool; ++i) {
        engine::NodeId s = i == 0 ? streamTemplate : e.Instantiate(streamTemplate, gm->streamPool);
        e.Get(s)->name = "imgWaterFall" + std::to_string(i);
        gm->imgWaterFall.push_back(s);
    }
    if (pool <= 0)
        e.Destroy(streamTemplate);

    // What the screens reach (the scene's own screens below, and each new one).
    // Each new screen's Bind or Build takes it (a copy: it holds no owner).
    SceneContext ctx;
    ctx.engine = &e;
    ctx.play = gm;
    ctx.hooks = gm->hooks;
    ctx.profile = &UserDataManager::Instance();
    ctx.canvas = uiCanvas;
    ctx.openDeveloperPanel =
        e.Bind(gmNode, [&e] { e.debugPanel().SetWindowOpen(kDeveloperPanelTitle, true); });
    ctx.services = def.services;
    platform::FillDefaults(ctx.services, core::config::Get<std::string>(
                                             "store", "/webListing",
                                             "https://play.google.com/store/apps/details?id=") +
                                             e.platform().appIdentifier);

    // The win popup and its rewards; the free-gem popup is handed to the
    // screens bound after it.
    const RewardScreens rewards =
        BindRewardScreens(e, *layout, ctx, gm->random ? gm->random : DefaultRandomInt());
    gm->winScreen = rewards.popupWin;
    if (RewardControl* freeGem = rewards.popupFreeGem) {
        ctx.openFreeGemPopup =
            e.Bind(freeGem->node(), [freeGem, ctx] { OpenFreeGemPopup(*freeGem, ctx); });
    }
    NoMovesPrompt::Bind(e, *layout, def.deadEnd, gm);
    UIControl* hud = UIControl::Bind(e, *layout, gm);
    gm->uiControl = hud;
    if (hud != nullptr && rewards.ok()) {
        hud->popupWin = rewards.popupWin->node();
        hud->popupRewardSkin = rewards.popupRewardSkin->node();
        hud->popupRewardChest = rewards.popupRewardChest->node();
        hud->popupFreeGem = rewards.popupFreeGem->node();
    }
    // The level map, opened by the HUD's map button.
    if (MapListControl* map = MapListControl::Bind(e, *layout, ctx); map && hud)
        hud->onOpenMap = e.Bind(map->node(), [map] { map->Open(); });
    if (hud != nullptr) {
        auto* inset = e.AddBehaviour<HudBannerInset>(hud->node());
        inset->panels = {hud->node(), boardCanvas};
    }
    BuildSettingsScreens(e, ctx, hud);
    gm->tutorials = BindTutorials(e, *layout);
    // The second-level guide's marks: one of each kind per tube a board can hold.
    if (gm->tutorials.guides) {
        constexpr int kMarks = 16;
        for (int i = 0; i < kMarks; ++i) {
            for (auto [tmpl, pool] : {std::pair{gm->tutorials.checkTemplate, &gm->checkRect},
                                      std::pair{gm->tutorials.xTemplate, &gm->xRect}}) {
                engine::NodeId m = i == 0 ? tmpl : e.Instantiate(tmpl, gm->tutorials.guides);
                pool->push_back(m);
            }
        }
    }
    // The toast (the ad controller's Message), over the HUD and under the ad screens.
    if (meta::IOSControl::Instance() == nullptr)
        meta::BuildIOSControl(e);
    InAppAdvertising::IAAController::SetMessageSink([](const std::string& text) {
        if (meta::IOSControl* toast = meta::IOSControl::Instance())
            toast->ShowMessage(text, meta::IOSControl::kShortToastSeconds);
    });
    // The skins shop, opened by the HUD's shop button; over the HUD, under the ad screens.
    // The gallery opens from the shop's Gallery button, over it; the
    // free-gem popup is handed to the gallery when one exists.
    ShopController* shop = ShopController::Build(ctx);
    PopupShop* gallery = PopupShop::Build(ctx);
    if (shop != nullptr && hud != nullptr) {
        if (auto* b = e.GetBehaviour<engine::Button>(hud->btnShop))
            b->BindClick(shop->node(), [shop] { shop->Open(); });
    }
    if (shop != nullptr && gallery != nullptr) {
        shop->openGallery = e.Bind(gallery->node(), [gallery] { gallery->Open(); });
        gallery->covers = shop->panelShop;  // the gallery's panel covers the shop's
        gallery->coversDim = shop->popupRoot;
    }
    if (gallery != nullptr)
        gallery->openFreeGemPopup = ctx.openFreeGemPopup;
    // The ad screens go over everything of the scene; the HUD keeps clear of
    // the banner strip (HudBannerInset) and the board of both.
    InAppAdvertising::BuildAdScreens(e);
    return gm;
}

void RegisterGameScene(engine::Engine& e, GameSceneDef def) {
    meta::AllowUILayoutKey(e.layouts());
    e.RegisterScene(kGameSceneIndex, [def](engine::Engine& eng) { BuildGameScene(eng, def); });
}

}  // namespace gameplay
