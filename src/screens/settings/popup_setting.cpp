/*
 * Binds the pause panel's layout nodes to one behaviour, answers its buttons and opens it from the
 * back key. The sound and haptic handlers write the stored setting first and then copy it to the
 * profile, while the music switch lives in the profile alone. Each of the three ends by calling
 * OnShown, which redraws the marks from the stored values, so the panel keeps no switch state of
 * its own. PauseKeyWatch asks PlayIdle once a frame and compares the answer with that of the frame
 * before. The profile and the game manager may both be absent, so each use tests for them.
 */
#include "screens/settings/popup_setting.h"

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/settings_keys.h"
#include "profile/sound_setting.h"
#include "profile/user_data_manager.h"
#include "screens/settings/music_player.h"

namespace gameplay {

namespace ms = meta::settings;

PopupSetting* PopupSetting::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                 const SceneContext& ctx) {
    engine::NodeId root;
    PopupSettingNodes n;
    engine::LayoutBinder bind(layout, "the profile settings popup");
    bind.Node("PopupSetting", root)
        .Node("happticON", n.happticON)
        .Node("happticOFF", n.happticOFF)
        .Node("soundON", n.soundON)
        .Node("soundOFF", n.soundOFF)
        .Node("musicON", n.musicON)
        .Node("musicOFF", n.musicOFF)
        .Node("txtVersionPopupSetting", n.txtVersion)
        .Node("btnSoundOnOff", n.btnSoundOnOff)
        .Node("btnHapticOnOff", n.btnHapticOnOff)
        .Node("btnMusicOnOff", n.btnMusicOnOff)
        .Node("btnContinue", n.btnContinue)
        .Node("btnRetry", n.btnRetry)
        .Node("btnCheat", n.btnCheat)
        .Node("btnClosePopupSetting", n.btnClosePopupSetting);
    // The behaviour is added only after this check and the popup step below have passed, so a
    // failed bind leaves no half-wired PopupSetting on the root.
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, root, "layouts/settings.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* p = e.AddBehaviour<PopupSetting>(root);
    // Assigns only the PopupSettingNodes base: the ids were collected in a plain struct before the
    // behaviour existed, and its other members keep their defaults.
    static_cast<PopupSettingNodes&>(*p) = n;
    p->ctx_ = ctx;
    const std::pair<engine::NodeId, void (PopupSetting::*)()> buttons[] = {
        {n.btnSoundOnOff, &PopupSetting::ButtonSoundOnOff},
        {n.btnHapticOnOff, &PopupSetting::ButtonHapticOnOff},
        {n.btnMusicOnOff, &PopupSetting::ButtonMusicOnOff},
        {n.btnContinue, &PopupSetting::Continue},
        {n.btnRetry, &PopupSetting::Retry},
        {n.btnCheat, &PopupSetting::ClickCheat},
        {n.btnClosePopupSetting, &PopupSetting::ClosePopup},
    };
    for (const auto& [node, binding] : buttons) {
        const auto action = binding;  // a copy: clang before 16 captures no structured binding
        if (auto* b = e.GetBehaviour<engine::Button>(node))
            b->BindClick(root, [p, action] { (p->*action)(); });
    }
    // Popup::Close plays the click itself.
    if (auto* b = e.GetBehaviour<engine::Button>(n.btnClosePopupSetting))
        b->clickSound.clear();
    return p;
}

engine::Popup* PopupSetting::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

bool PopupSetting::shown() const {
    return engine().ActiveSelf(node());
}

// Without a game manager the answer is false, so the back key cannot open the panel then.
bool PopupSetting::PlayIdle() const {
    const GameplayManager* gm = ctx_.play.Get();
    return gm != nullptr && gm->hasBoard && gm->currentPickup == nullptr && !gm->isHinting &&
           !gm->IsBlocking() && !shown();
}

void PauseKeyWatch::Update(float) {
    if (panel == nullptr)
        return;
    // Idle must hold in the frame before and in this one. With a tube lifted, idleBefore_ is
    // false; an Escape that lowers it makes idle true at once, yet the panel stays shut, and only
    // a press in a later frame opens it.
    const bool idle = panel->PlayIdle();
    if (engine().GetKeyDown(engine::key::kEscape) && idleBefore_ && idle)
        panel->ShowPopup();
    // Updated on every frame with a panel, key or no key; otherwise the next press would be judged
    // on an old state.
    idleBefore_ = idle;
}

void PopupSetting::OnShown() {
    engine::Engine& e = engine();
    // The marks follow the stored switches, which the profile's flags mirror.
    const bool sound = meta::SoundOn(), haptic = meta::VibrationOn();
    // Without a profile the music counts as on, the same rule as MusicPlayer::On.
    bool music = true;
    if (ctx_.profile != nullptr) {
        ::DataUser& user = ctx_.profile->DataUser();
        // Copied in memory only; nothing is saved here. The handlers that change a switch call
        // SaveData themselves.
        user.sound = sound;
        user.haptic = haptic;
        music = user.music;
    }
    e.SetActive(soundON, sound);
    e.SetActive(soundOFF, !sound);
    e.SetActive(happticON, haptic);
    e.SetActive(happticOFF, !haptic);
    e.SetActive(musicON, music);
    e.SetActive(musicOFF, !music);
    if (engine::Node* n = e.Get(txtVersion); n && n->text)
        n->text->text = "VERSION - " + e.platform().version;
}

// The marks and the version text are set before the panel opens, so it does not appear with old
// values. The parent is moved to the end of its siblings, not the panel itself, so the whole group
// around it changes place.
void PopupSetting::ShowPopup() {
    OnShown();
    engine().SetAsLastSibling(engine().Parent(node()));
    PopupWidget()->Open();
}

void PopupSetting::ClosePopup() {
    if (shown())
        PopupWidget()->Close();
}

void PopupSetting::Continue() {
    ClosePopup();
}

// The panel is closed before the replay starts; without a game manager, closing is all that
// happens.
void PopupSetting::Retry() {
    ClosePopup();
    if (GameplayManager* gm = ctx_.play.Get())
        gm->Replay();
}

void PopupSetting::ButtonSoundOnOff() {
    const bool on = !meta::SoundOn();
    // The stored value is inverted: 0 means on. With 0 stored, SoundOn gives true, on becomes
    // false and 1 is written.
    ms::Set(ms::kOpenSound, on ? 0 : 1);
    // Takes the volume from the store, so it has to follow the Set above.
    meta::ApplyStoredSound(engine().audio());
    if (ctx_.profile != nullptr) {
        ctx_.profile->DataUser().sound = on;
        ctx_.profile->SaveData();
    }
    OnShown();
    engine().audio().Play("sfx/button");  // after the change: silent when sound went off
}

void PopupSetting::ButtonHapticOnOff() {
    const bool on = !meta::VibrationOn();
    ms::Set(ms::kOpenVibrate, on ? 0 : 1);
    if (ctx_.profile != nullptr) {
        ctx_.profile->DataUser().haptic = on;
        ctx_.profile->SaveData();
    }
    // Vibrates only when the switch has just gone on, as a sample of what was enabled; switching
    // off stays still.
    if (on && ctx_.services.haptics)
        ctx_.services.haptics->Vibrate(platform::HapticKind::Light);
    OnShown();
    engine().audio().Play("sfx/button");  // after the change: silent when sound went off
}

// This switch has no stored key of its own. Without a profile nothing flips, and the tap only
// redraws the marks and plays the click.
void PopupSetting::ButtonMusicOnOff() {
    if (ctx_.profile != nullptr) {
        ::DataUser& user = ctx_.profile->DataUser();
        user.music = !user.music;
        ctx_.profile->SaveData();
        if (music != nullptr)
            music->SetOn(user.music);
    }
    OnShown();
    engine().audio().Play("sfx/button");  // after the change: silent when sound went off
}

void PopupSetting::ClickCheat() {
    // At least the unlock count, never exactly it: a count carried past it
    // (a build that lowered the setting) still unlocks.
    ++countClick;
    if (countClick < kUnlockTaps)
        return;
    // Starting again from 0 makes the spot repeatable: with 7 taps needed, taps 1 to 6 return
    // above, tap 7 unlocks, and tap 14 does so again.
    countClick = 0;
    ms::Set(ms::kCheatEnable, 1);
    if (openDeveloperPanel)
        openDeveloperPanel();
}

}  // namespace gameplay
