#pragma once
// The profile settings popup (layouts/settings.json, "PopupSetting"): the
// pause panel, opened by the back key (Escape) when nothing else takes it.
// Sound, vibration and music switches (the same stored switches as the
// settings popup, with the profile's `sound` and `haptic` kept in step),
// Continue, Retry, and the hidden spot on the version line: `kUnlockTaps`
// taps open the developer panel and store "CheatEnable" = 1. The tap count
// lives as long as the scene, so it survives closing and reopening.
#include <cstdint>
#include <functional>

#include "engine/behaviour.h"
#include "engine/layout.h"
#include "screens/game/scene_context.h"

namespace engine {
class Popup;
}

namespace gameplay {

class MusicPlayer;

#ifndef WATERSORT_CHEAT_UNLOCK_TAPS
#define WATERSORT_CHEAT_UNLOCK_TAPS 7
#endif
// The unlock count of the hidden spot (a build setting).
inline constexpr int32_t kUnlockTaps = WATERSORT_CHEAT_UNLOCK_TAPS;
static_assert(kUnlockTaps >= 1, "the hidden spot needs at least one tap");

struct PopupSettingNodes {
    engine::NodeId happticON, happticOFF, soundON, soundOFF, musicON, musicOFF;
    engine::NodeId txtVersion;
    engine::NodeId btnSoundOnOff, btnHapticOnOff, btnMusicOnOff;
    engine::NodeId btnContinue, btnRetry, btnCheat, btnClosePopupSetting;
};

class PopupSetting : public engine::BehaviourOf<PopupSetting>, public PopupSettingNodes {
  public:
    int32_t countClick = 0;
    // Set by the scene builder: opens the developer panel (null: only the key is stored).
    std::function<void()> openDeveloperPanel;
    MusicPlayer* music = nullptr;

    static PopupSetting* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                              const SceneContext& ctx);

    void ShowPopup();
    void ClosePopup();
    void Continue();
    void Retry();
    void ButtonSoundOnOff();
    void ButtonHapticOnOff();
    void ButtonMusicOnOff();
    void ClickCheat();
    bool shown() const;

    // Whether the back key may open the panel now: a board, no tube lifted,
    // no hint mode, nothing blocking, the panel not shown.
    bool PlayIdle() const;
    const char* TypeName() const override { return "PopupSetting"; }

  private:
    engine::Popup* PopupWidget() const;
    void OnShown();
    SceneContext ctx_;
};

// Watches the back key for the pause panel (on a node that stays active:
// the panel's own node is hidden while it is closed). Judged on the state
// before this frame's key handling, so the key that lowers a tube or ends
// hint mode does not also open the panel.
class PauseKeyWatch : public engine::BehaviourOf<PauseKeyWatch> {
  public:
    PopupSetting* panel = nullptr;
    void Update(float) override;
    const char* TypeName() const override { return "PauseKeyWatch"; }

  private:
    bool idleBefore_ = false;
};

}  // namespace gameplay
