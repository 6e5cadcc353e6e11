// The settings popup and the pause panel played through the real game scene:
// the switches as a player finds them after a fresh install and a restart,
// what is heard, and the hidden spot of the developer panel.
#include <gtest/gtest.h>

#include "engine/debug_panel.h"
#include "screens/game/scene_context.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "play/session/gameplay_manager.h"
#include "profile/user_data_manager.h"
#include "screens/settings/music_player.h"
#include "screens/settings/popup_setting.h"
#include "screens/settings/setting_popup.h"
#include "support/game_session.h"

namespace {

// Every helper reaches the game through session, so a test has to call Boot() before using one.
// Restart() replaces that session, so a component pointer or sound handle taken before it must not
// be used afterwards; the tests look them up again instead.
class Settings : public test_support::GameSessionTest {
  protected:
    engine::Engine& E() { return session->engine(); }
    bool Shown(const char* name) { return E().ActiveInHierarchy(E().FindNode(name)); }
    // The cast to a reference throws if the engine runs on another audio backend, so a wrong setup
    // fails the test at once.
    engine::NullAudio& Audio() { return dynamic_cast<engine::NullAudio&>(E().audio()); }
    // Requests that would be heard (neither they nor the master volume at 0).
    int Heard(std::string_view sound = {}) {
        // Each logged request carries the master volume it was made under. A click logged with
        // master 0 therefore still counts in CountPlayed() but gives a product of 0 here. An empty
        // name matches every sound.
        return static_cast<int>(
            std::count_if(Audio().played().begin(), Audio().played().end(), [&](const auto& p) {
                return p.volume * p.master > 0 && (sound.empty() || p.sound == sound);
            }));
    }
    // A new launch on the same store: the profile is read again.
    void Restart() {
        // The order matters: the old session goes while the profile instance is still installed,
        // and the instance is cleared before Boot() so that the new launch cannot carry on with
        // values held in memory. The settings store is not touched here.
        session.reset();
        UserDataManager::InstallInstance(nullptr);
        Boot();
    }
    gameplay::MusicPlayer* Music() { return E().FindObjectOfType<gameplay::MusicPlayer>(); }
};

TEST_F(Settings, AFreshInstallShowsEverySwitchOnButTheSymbols) {
    Boot();
    Run("wait 0.5\npress btnSetting\nwait 0.5");
    ASSERT_TRUE(Shown("SettingPopup")) << lastErr;
    // Each switch has an On and an OFF object. Checking both lists also catches a switch that
    // shows both at once or neither.
    for (const char* on : {"objSoundOn", "objVibrateOn", "objMusicOn", "objSymbolsOFF"})
        EXPECT_TRUE(Shown(on)) << on;
    for (const char* off : {"objSoundOFF", "objVibrateOFF", "objMusicOFF", "objSymbolsOn"})
        EXPECT_FALSE(Shown(off)) << off;
    EXPECT_EQ(E().Get(E().FindNode("txtVersion"))->text->text,
              "Version: " + E().platform().version);
    EXPECT_FLOAT_EQ(E().audio().MasterVolume(), 1.0f);
    ASSERT_NE(Music(), nullptr);
    EXPECT_TRUE(Music()->playing());
    Run("press btnCloseSetting\nwait 0.5");
    EXPECT_FALSE(Shown("SettingPopup"));
}

TEST_F(Settings, SoundOffStaysOffAndSilentAfterARestartAndOnAgainIsHeard) {
    Boot();
    Run("wait 0.5\npress btnSetting\nwait 0.5");
    // Drops what was requested during start-up and while opening the popup, so the count of 1
    // below belongs to the press of btnSound alone.
    Audio().Clear();
    Run("press btnSound");
    // The stored value is inverted: 1 means the sound is off. The default passed is the opposite
    // of the expected value, so a key that was never written fails the check instead of passing by
    // chance.
    EXPECT_EQ(core::Settings().GetInt("opensound", 0), 1);
    EXPECT_FLOAT_EQ(E().audio().MasterVolume(), 0.0f);
    EXPECT_EQ(Audio().CountPlayed("sfx/button"), 1);
    EXPECT_EQ(Heard("sfx/button"), 0) << "the click comes after the volume went to 0";
    EXPECT_TRUE(Shown("objSoundOFF"));

    Restart();
    EXPECT_FLOAT_EQ(E().audio().MasterVolume(), 0.0f) << "applied at start-up";
    Run("wait 2\npress btnSetting\nwait 0.5");
    // Without this check an empty log would also satisfy the silence expected on the next line.
    EXPECT_GT(Audio().played().size(), 0u);
    EXPECT_EQ(Heard(), 0) << "nothing of this launch is heard";
    EXPECT_TRUE(Shown("objSoundOFF"));

    Run("press btnSound");
    EXPECT_EQ(core::Settings().GetInt("opensound", 1), 0);
    EXPECT_FLOAT_EQ(E().audio().MasterVolume(), 1.0f);
    // The log still holds this launch's earlier requests, but those were made under master 0 and
    // do not count. The 1 is the click that switched the sound back on, so the volume is restored
    // before that click is requested.
    EXPECT_EQ(Heard("sfx/button"), 1);
}

TEST_F(Settings, MusicOffStopsTheLoopAndStaysOffAfterARestart) {
    Boot();
    Run("wait 2");
    ASSERT_TRUE(Music()->playing());
    EXPECT_NEAR(Audio().VolumeOf(Music()->handle()), gameplay::MusicPlayer::kVolume, 1e-4)
        << "faded in";
    // The last wait gives the fade-out time to finish; the loop is expected to be stopped by then,
    // not just turned down.
    Run("press btnSetting\nwait 0.5\npress btnMusic\nwait 1");
    EXPECT_FALSE(Music()->playing()) << "faded out and stopped";
    EXPECT_FALSE(UserDataManager::Instance().DataUser().music);

    Restart();
    Run("wait 2");
    EXPECT_FALSE(Music()->playing());
    // Stronger than not playing: the loop was not even requested in this launch.
    EXPECT_EQ(Audio().CountPlayed(gameplay::MusicPlayer::kSound), 0);
}

TEST_F(Settings, TheMusicDropsAtAPauseAndFadesInAtTheResume) {
    Boot();
    Run("wait 2");
    const engine::SoundHandle h = Music()->handle();
    Run("pause");
    EXPECT_FLOAT_EQ(Audio().VolumeOf(h), 0.0f);
    Run("resume\nwait 0.5");
    // Strictly between silence and full volume half a second after the resume, which proves a fade
    // rather than a jump. The further 1.5 s must complete it.
    const float half = Audio().VolumeOf(h);
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, gameplay::MusicPlayer::kVolume);
    Run("wait 1.5");
    EXPECT_NEAR(Audio().VolumeOf(h), gameplay::MusicPlayer::kVolume, 1e-4);
    EXPECT_EQ(Audio().CountPlayed(gameplay::MusicPlayer::kSound), 1) << "one loop, resumed";
}

TEST_F(Settings, VibrationAndSymbolSwitchesAreStored) {
    Boot();
    Run("wait 0.5\npress btnSetting\nwait 0.5\npress btnVibrate\npress btnColourSymbols");
    // The two keys have opposite senses: 1 in openvibrate means off, while 1 in colour_symbols
    // means on. Both switches start from the fresh state, so one press stores 1 for each.
    EXPECT_EQ(core::Settings().GetInt("openvibrate", 0), 1);
    EXPECT_EQ(core::Settings().GetInt("colour_symbols", 0), 1);
    EXPECT_TRUE(gm().ColourSymbols());
    Restart();
    EXPECT_TRUE(gm().ColourSymbols()) << "the board starts with the stored switch";
}

TEST_F(Settings, HomeLeavesThePopupAndGoesBackBehindTheCurtain) {
    Boot();
    Run("wait 0.5\npress btnSetting\nwait 0.5\npress btnHomeSetting");
    EXPECT_FALSE(Shown("SettingPopup"));
    Run("wait 3");
    EXPECT_TRUE(gm().hasBoard);
}

TEST_F(Settings, TheHiddenTapCountSurvivesClosingAndReopeningThePausePanel) {
    Boot();
    // The developer panel's window, as the executables build it; closed.
    engine::DebugPanel& panel = E().debugPanel();
    panel.Window(gameplay::kDeveloperPanelTitle).open = false;
    // Asks the panel anew at each call, so the same lambda serves before and after the unlock.
    const auto opened = [&] { return panel.WindowShown(gameplay::kDeveloperPanelTitle); };
    Run("wait 0.5\nkey Escape\nwait 0.5");
    ASSERT_TRUE(Shown("PopupSetting")) << "the back key with nothing lifted opens it";
    // Stops one tap short of the unlock. The single tap after reopening can only unlock if the
    // count was kept while the panel was closed.
    for (int i = 0; i < gameplay::kUnlockTaps - 1; ++i)
        Run("press btnCheat");
    EXPECT_FALSE(opened());
    EXPECT_EQ(core::Settings().GetInt("CheatEnable", 0), 0);
    Run("press btnContinue\nwait 0.5\nkey Escape\nwait 0.5");
    ASSERT_TRUE(Shown("PopupSetting"));
    Run("press btnCheat");
    EXPECT_TRUE(opened()) << "the hidden taps open the developer panel";
    EXPECT_EQ(core::Settings().GetInt("CheatEnable", 0), 1);
    auto* pause = E().FindObjectOfType<gameplay::PopupSetting>();
    EXPECT_EQ(pause->countClick, 0) << "back to 0 after unlocking";
    // A count already past the unlock count still unlocks (>=, not ==).
    panel.SetWindowOpen(gameplay::kDeveloperPanelTitle, false);
    pause->countClick = gameplay::kUnlockTaps + 3;
    Run("press btnCheat");
    EXPECT_TRUE(opened());
}

TEST_F(Settings, TheBackKeyThatLowersATubeDoesNotAlsoOpenThePausePanel) {
    Boot();
    // Tap 0 lifts a tube, so the back key has something to lower. One key press must do only that.
    Run("wait 0.5\ntap 0\nwait 0.3\nkey Escape\nwait 0.5");
    EXPECT_EQ(gm().currentPickup, nullptr);
    EXPECT_FALSE(Shown("PopupSetting"));
}

TEST_F(Settings, ThePausePanelsSwitchesAreTheStoredOnes) {
    Boot();
    Run("wait 0.5\nkey Escape\nwait 0.5\npress btnSoundOnOff\npress btnHapticOnOff");
    EXPECT_EQ(core::Settings().GetInt("opensound", 0), 1);
    EXPECT_EQ(core::Settings().GetInt("openvibrate", 0), 1);
    EXPECT_FLOAT_EQ(E().audio().MasterVolume(), 0.0f);
    EXPECT_TRUE(Shown("soundOFF"));
    EXPECT_TRUE(Shown("happticOFF"));
    // The profile holds the plain sense, so sound is false where the stored opensound is 1.
    EXPECT_FALSE(UserDataManager::Instance().DataUser().sound);
    EXPECT_EQ(E().Get(E().FindNode("txtVersionPopupSetting"))->text->text,
              "VERSION - " + E().platform().version);
    Run("press btnRetry\nwait 0.5");
    EXPECT_FALSE(Shown("PopupSetting"));
}

}  // namespace
