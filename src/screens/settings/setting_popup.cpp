/*
 * Runs the settings popup: each switch handler flips one stored value, applies it to the audio,
 * the music player or the board, redraws its own switch and plays the button sound last. Bind
 * collects the nodes, wires the buttons and applies the stored sound and symbols values at once,
 * before the popup has ever been opened. Open rereads all four switches, so changes made elsewhere
 * show up. Opening, closing and hiding are passed on to the Popup widget on the same node. Sound
 * and vibration are stored with 0 for on, colour symbols with 1 for on, and the music flag sits in
 * the profile.
 */
#include "screens/settings/setting_popup.h"

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "platform/url_opener.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/settings_keys.h"
#include "profile/sound_setting.h"
#include "profile/user_data_manager.h"
#include "screens/settings/music_player.h"

namespace gameplay {

namespace ms = meta::settings;

// The identifier is appended as it stands, with no escaping.
std::string StorePageAddress(const std::string& appIdentifier) {
    return "market://details?id=" + appIdentifier;
}

SettingPopup* SettingPopup::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                 const SceneContext& ctx) {
    engine::NodeId root;
    SettingPopupNodes n;
    engine::LayoutBinder bind(layout, "the settings popup");
    bind.Node("SettingPopup", root)
        .Node("panelSetting", n.anim)
        .Node("imgSound", n.imgSound)
        .Node("imgVibrate", n.imgVibrate)
        .Node("imgMusic", n.imgMusic)
        .Node("imgSymbols", n.imgSymbols)
        .Node("objSoundOn", n.objSoundOn)
        .Node("objSoundOFF", n.objSoundOFF)
        .Node("objVibrateOn", n.objVibrateOn)
        .Node("objVibrateOFF", n.objVibrateOFF)
        .Node("objMusicOn", n.objMusicOn)
        .Node("objMusicOFF", n.objMusicOFF)
        .Node("objSymbolsOn", n.objSymbolsOn)
        .Node("objSymbolsOFF", n.objSymbolsOFF)
        .Node("txtVersion", n.txtVersion)
        .Node("btnSound", n.btnSound)
        .Node("btnVibrate", n.btnVibrate)
        .Node("btnMusic", n.btnMusic)
        .Node("btnColourSymbols", n.btnColourSymbols)
        .Node("btnRateStore", n.btnRateStore)
        .Node("btnHomeSetting", n.btnHomeSetting)
        .Node("btnStars", n.btnStars)
        .Node("btnCloseSetting", n.btnCloseSetting);
    // A missing node ends the bind before any behaviour is added or any button wired.
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, root, "layouts/settings.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* p = e.AddBehaviour<SettingPopup>(root);
    static_cast<SettingPopupNodes&>(*p) = n;
    p->ctx_ = ctx;
    // Built once here; Rate reads the member at the tap, so a value assigned later is the one that
    // opens.
    p->storePage = StorePageAddress(e.platform().appIdentifier);
    const std::pair<engine::NodeId, void (SettingPopup::*)()> buttons[] = {
        {n.btnSound, &SettingPopup::Sound},     {n.btnVibrate, &SettingPopup::Vibrate},
        {n.btnMusic, &SettingPopup::Music},     {n.btnColourSymbols, &SettingPopup::ColourSymbols},
        {n.btnRateStore, &SettingPopup::Rate},  {n.btnHomeSetting, &SettingPopup::Home},
        {n.btnStars, &SettingPopup::OpenStars}, {n.btnCloseSetting, &SettingPopup::Close},
    };
    for (const auto& [node, binding] : buttons) {
        const auto action = binding;  // a copy: clang before 16 captures no structured binding
        if (auto* b = e.GetBehaviour<engine::Button>(node)) {
            // Rate and OpenStars play no sound themselves, so these two buttons keep the widget's
            // own click. For the switches, a click from the widget would add a second sound to the
            // one in the handler.
            if (node != n.btnRateStore && node != n.btnStars)
                b->clickSound.clear();  // the handlers play it themselves, after the change
            b->BindClick(root, [p, action] { (p->*action)(); });
        }
    }
    // At every start: a sound switch stored off is silent from the first frame.
    meta::ApplyStoredSound(e.audio());
    // Only the exact value 1 turns the symbols on; any other stored number leaves them off.
    if (GameplayManager* gm = ctx.play.Get())
        gm->SetColourSymbols(ms::Get(ms::kColourSymbols) == 1);
    return p;
}

engine::Popup* SettingPopup::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

bool SettingPopup::shown() const {
    return engine().ActiveSelf(node());
}

void SettingPopup::PlayButtonSound() {
    engine().audio().Play("sfx/button");
}

// Shows one switch in two ways at once: the sprite of img, and a pair of nodes of which exactly
// one is asked to be active. A node without an image skips the sprite, and the pair still changes.
void SettingPopup::ShowSwitch(engine::NodeId img, engine::NodeId on, engine::NodeId off,
                              bool isOn) {
    engine::Engine& e = engine();
    if (engine::Node* n = e.Get(img); n && n->image)
        n->image->sprite = isOn ? sprOn : sprOFF;
    e.SetActive(on, isOn);
    e.SetActive(off, !isOn);
}

// Reads each value from its store instead of remembering it, which keeps this popup in step with
// PopupSetting, where three of the same switches can be changed.
void SettingPopup::ShowAll() {
    ShowSwitch(imgSound, objSoundOn, objSoundOFF, meta::SoundOn());
    ShowSwitch(imgVibrate, objVibrateOn, objVibrateOFF, meta::VibrationOn());
    // No profile counts as music on, matching what MusicPlayer plays in that case.
    const bool musicOn = ctx_.profile == nullptr || ctx_.profile->DataUser().music;
    ShowSwitch(imgMusic, objMusicOn, objMusicOFF, musicOn);
    ShowSwitch(imgSymbols, objSymbolsOn, objSymbolsOFF, ms::Get(ms::kColourSymbols) == 1);
}

void SettingPopup::Open() {
    engine::Engine& e = engine();
    if (engine::Node* n = e.Get(txtVersion); n && n->text)
        n->text->text = "Version: " + e.platform().version;
    // The switches are redrawn before the widget opens, so the popup does not come in showing old
    // positions.
    ShowAll();
    e.SetAsLastSibling(e.Parent(node()));
    PopupWidget()->Open();
    PlayButtonSound();
}

void SettingPopup::Close() {
    PopupWidget()->Close();  // plays the button sound
}

void SettingPopup::CloseIntant() {
    PopupWidget()->CloseIntant();
}

void SettingPopup::EndIn() {
    PopupWidget()->EndIn();
}

void SettingPopup::Deactive() {
    PopupWidget()->Deactive();
}

void SettingPopup::Sound() {
    engine::Engine& e = engine();
    // The sound after the change: silent when sound was just switched off.
    if (ms::Get(ms::kOpenSound) == 1) {
        // 0 is on and 1 is off: a stored 1 becomes 0 with full master volume, and anything else
        // becomes 1 with volume 0. The profile's sound flag is left alone here;
        // PopupSetting::OnShown copies it from the store when that panel opens.
        ms::Set(ms::kOpenSound, 0);
        e.audio().SetMasterVolume(1.0f);
    } else {
        ms::Set(ms::kOpenSound, 1);
        e.audio().SetMasterVolume(0.0f);
    }
    ShowSwitch(imgSound, objSoundOn, objSoundOFF, meta::SoundOn());
    PlayButtonSound();
}

void SettingPopup::Vibrate() {
    // The old value is read but the new state is named: a stored 1 means vibration was off, so
    // this tap turns it on and nowOn is true. The write, the switch and the buzz below all use
    // that result.
    const bool nowOn = ms::Get(ms::kOpenVibrate) == 1;
    ms::Set(ms::kOpenVibrate, nowOn ? 0 : 1);
    ShowSwitch(imgVibrate, objVibrateOn, objVibrateOFF, nowOn);
    // A short buzz says the switch is on (the desktop has no vibrator: a no-op).
    if (nowOn && ctx_.services.haptics)
        ctx_.services.haptics->Vibrate(platform::HapticKind::Light);
    PlayButtonSound();
}

// The flag is saved before the player is told, and SetOn then fades in over 1.5 seconds or out
// over 0.4. Without a profile there is nothing to flip, and the tap only clicks.
void SettingPopup::Music() {
    if (ctx_.profile != nullptr) {
        ::DataUser& user = ctx_.profile->DataUser();
        user.music = !user.music;
        ctx_.profile->SaveData();
        ShowSwitch(imgMusic, objMusicOn, objMusicOFF, user.music);
        if (music != nullptr)
            music->SetOn(user.music);
    }
    PlayButtonSound();
}

void SettingPopup::ColourSymbols() {
    // Here 1 means on, the reverse of the sound and vibration keys. Any value other than 1 counts
    // as off, so the first tap on such a value turns the symbols on.
    const bool on = ms::Get(ms::kColourSymbols) != 1;
    ms::Set(ms::kColourSymbols, on ? 1 : 0);
    ShowSwitch(imgSymbols, objSymbolsOn, objSymbolsOFF, on);
    // With no board the choice is only stored; Bind hands it to the board at the next start.
    if (GameplayManager* gm = ctx_.play.Get())
        gm->SetColourSymbols(on);
    PlayButtonSound();
}

// Does nothing on a platform that supplies no URL opener.
void SettingPopup::Rate() {
    if (ctx_.services.urlOpener)
        platform::OpenUrlLogged(*ctx_.services.urlOpener, storePage);
}

// The popup is closed before the game manager is asked to leave; without a manager it just closes.
void SettingPopup::Home() {
    CloseIntant();
    if (GameplayManager* gm = ctx_.play.Get())
        gm->BackToMain();  // its curtain covers the way back
}

// This popup closes first, so the star popup does not open on top of it.
void SettingPopup::OpenStars() {
    CloseIntant();
    if (openStarPopup)
        openStarPopup();
}

}  // namespace gameplay
