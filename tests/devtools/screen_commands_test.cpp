// The headless script's screen commands: "press NAME" and "ui".
#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/ui/popup.h"
#include "play/session/play_blocker.h"
#include "support/game_session.h"
#include "support/test_support.h"

namespace {

using test_support::LevelJson;

class ScreenCommands : public test_support::GameSessionTest {
  protected:
    // The entry of `ui` for the node named `name` (null when not listed).
    static base::Json Entry(const base::Json& ui, const std::string& name) {
        for (const base::Json& w : ui["widgets"]) {
            if (w["name"] == name)
                return w;
        }
        return nullptr;
    }
};

TEST_F(ScreenCommands, UiListsTheWinScreenAndPressGoesOnFromIt) {
    gameplay::GameSceneDef def;
    def.recordStartLevel = true;  // recorded as level 1, so Next goes on to level 2
    StartLevel(LevelJson({{2, 2, 2, 0}, {2, 0, 0, 0}}), def);
    auto d = Run("ui");
    ASSERT_EQ(d.size(), 1u);
    base::Json title = Entry(d[0], "textWinTitle");
    ASSERT_FALSE(title.is_null()) << d[0].dump();
    EXPECT_EQ(title["active"], false);
    EXPECT_EQ(Entry(d[0], "Message")["type"], "text");

    d = Run("tap 1\ntap 0\nwait 3\nui");
    title = Entry(d[0], "textWinTitle");
    EXPECT_EQ(title["active"], true);
    EXPECT_EQ(title["text"], "Level 1 complete!");
    EXPECT_EQ(title["interactable"], true);

    Run("press btnNext\nwait 0.2");
    EXPECT_FALSE(gm().IsWinScreenShown());
    EXPECT_EQ(gm().levelNumber, 2);
}

TEST_F(ScreenCommands, PressReportsAMissingHiddenOrCoveredNode) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 1, 1, 0}, {0, 0, 0, 0}}));
    auto parsed = gameplay::ParseScript("press btnNope");
    ASSERT_TRUE(parsed.ok());
    std::ostringstream out, err;
    EXPECT_EQ(session->Run(*parsed, out, err), 1);
    EXPECT_EQ(err.str(), "line 1: press btnNope: no node has that name\n");

    Run("press PopupWin");
    EXPECT_EQ(lastErr, "line 1: press PopupWin: the node is not shown\n");

    gm().ChangeToCantBack();  // the input blocker over the board
    Run("press RowUp");
    EXPECT_EQ(lastErr,
              "line 1: press RowUp: covered by 'objBlockRaycast', which takes the tap; not "
              "pressed\n");

    auto bad = gameplay::ParseScript("press\nui now");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(),
              "line 1: 'press' needs one node name (e.g. press btnUndo)\n"
              "line 2: 'ui' takes no argument");
}

TEST_F(ScreenCommands, ABrokenGameSceneLayoutStopsTheScriptWithTheError) {
    gameplay::HeadlessSession broken;
    ASSERT_TRUE(
        broken.engine().layouts().Add("game_scene", R"({"nodes": [{"name": "GameCanvas"}]})").ok());
    base::log::SetMinLevel(base::LogLevel::Off);
    broken.Boot();
    base::log::SetMinLevel(base::LogLevel::Error);
    std::ostringstream out, err;
    EXPECT_EQ(broken.Run(*gameplay::ParseScript("dump"), out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("layouts/game_scene.json: no node \"Main Camera\", \"Background\""),
              std::string::npos)
        << err.str();
}

TEST_F(ScreenCommands, APopupOverThePlayScreenHoldsThePlayBlockerWhileItAnimates) {
    StartLevel(LevelJson({{1, 2, 2, 0}, {2, 1, 1, 0}, {0, 0, 0, 0}}));
    engine::Engine& e = session->engine();
    ASSERT_TRUE(e.layouts()
                    .Add("popup_test", R"({"nodes": [{"name": "PopupSetting", "active": false,
                      "size": [500, 500], "image": {"picture": "ui/panel"},
                      "widget": {"type": "popup"},
                      "children": [{"name": "btnClose", "position": [200, 200],
                                    "size": [80, 80], "image": {"picture": "ui/round"},
                                    "widget": {"type": "button"}}]}]})")
                    .ok());
    auto ui = e.layouts().Instantiate(e, "popup_test");
    ASSERT_TRUE(ui.ok()) << ui.error();
    auto* popup = e.GetBehaviour<engine::Popup>(ui->root());
    gameplay::UsePlayBlocker(*popup, &gm());
    e.GetBehaviour<engine::Button>(ui->Find("btnClose"))->onClick = [popup] { popup->Close(); };
    popup->Open();
    EXPECT_TRUE(e.ActiveSelf(gm().objBlockRaycast));
    EXPECT_FALSE(gm().TapTube(0)) << "the board is blocked while the popup opens";
    Run("wait 0.4");
    EXPECT_FALSE(e.ActiveSelf(gm().objBlockRaycast));
    Run("press btnClose");
    EXPECT_TRUE(e.ActiveSelf(gm().objBlockRaycast));
    Run("wait 0.3");
    EXPECT_FALSE(popup->shown());
    EXPECT_FALSE(e.ActiveSelf(gm().objBlockRaycast));
    EXPECT_TRUE(gm().TapTube(0));
}

}  // namespace
