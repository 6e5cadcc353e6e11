#pragma once
// The settings popup (layouts/settings.json, "SettingPopup"), opened by the
// HUD's settings button: the sound, vibration, music and "Colour symbols"
// switches, the store page, the way home, the star-rating popup and the
// version. The switches are stored at once ("opensound", "openvibrate": 0 on,
// 1 off; the profile's `music`; "colour_symbols": 1 on).
#include <functional>
#include <string>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}

namespace gameplay {

class MusicPlayer;

struct SettingPopupNodes {
    engine::NodeId anim;  // the panel, which plays "popupin" and "popupout"
    engine::NodeId imgSound, imgVibrate, imgMusic, imgSymbols;
    engine::NodeId objSoundOn, objSoundOFF, objVibrateOn, objVibrateOFF;
    engine::NodeId objMusicOn, objMusicOFF, objSymbolsOn, objSymbolsOFF;
    engine::NodeId txtVersion;
    engine::NodeId btnSound, btnVibrate, btnMusic, btnColourSymbols;
    engine::NodeId btnRateStore, btnHomeSetting, btnStars, btnCloseSetting;
};

class SettingPopup : public engine::BehaviourOf<SettingPopup>, public SettingPopupNodes {
  public:
    std::string sprOn = "ui/switch_on";
    std::string sprOFF = "ui/switch_off";
    // The store page's address: "market://details?id=" and the app's identifier.
    std::string storePage;
    // Set by the scene builder: the star-rating popup (null: the button does nothing).
    std::function<void()> openStarPopup;
    MusicPlayer* music = nullptr;

    // Binds the popup of layouts/settings.json built into `layout`; applies
    // the stored sound switch to the master volume (every start) and the
    // symbols switch to the board. Null (reported) when a node is missing.
    static SettingPopup* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                              const SceneContext& ctx);

    void Open();
    void Close();
    void CloseIntant();
    void EndIn();
    void Deactive();
    void Sound();
    void Vibrate();
    void Music();
    void ColourSymbols();
    void Rate();
    void Home();
    void OpenStars();
    bool shown() const;

    const char* TypeName() const override { return "SettingPopup"; }

  private:
    engine::Popup* PopupWidget() const;
    void ShowSwitch(engine::NodeId img, engine::NodeId on, engine::NodeId off, bool isOn);
    void ShowAll();
    void PlayButtonSound();
    SceneContext ctx_;
};

// The store page of the app: "market://details?id=" + identifier.
std::string StorePageAddress(const std::string& appIdentifier);

}  // namespace gameplay
