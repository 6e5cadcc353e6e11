#pragma once
// The win popup until the rewards popup replaces it (PlayHooks::OpenWinPopup):
// the board dims, confetti bursts above the dimming with a sound, then the
// panel comes in with its Next button, which takes taps only once the panel
// is in (an early tap cannot skip the celebration).
#include "engine/audio.h"
#include "engine/behaviour.h"
#include "engine/layout.h"
#include "play/session/play_views.h"

namespace gameplay {

class GameplayManager;

class WinScreen : public engine::Behaviour, public WinView {
  public:
    engine::NodeId title;
    engine::NodeId hint;
    engine::NodeId panel;
    engine::NodeId btnNext;
    engine::NodeId confettiLeft, confettiRight;
    engine::AudioSource audioWin{"sfx/win"};
    // Seconds of celebration before the panel comes in.
    static constexpr float kCelebration = 0.8f;

    // An inactive full-screen overlay under `canvas`.
    // (layouts/win_screen.json; null, with an error logged, when it is broken)
    // Its Next button calls `controller` (the scene builder's).
    static WinScreen* Build(engine::Engine& e, engine::NodeId canvas,
                            engine::Ref<GameplayManager> controller);
    // On a win screen already built as part of another layout.
    static WinScreen* Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                           engine::Ref<GameplayManager> controller);

    void Show(int levelNumber) override;
    void Hide() override;
    bool shown() const override;
    engine::NodeId overlayLayer() const override;
    // The Next button takes taps.
    bool nextReady() const;

    // The dimming takes every tap (nothing below it reacts).
    bool WantsPointer() const override { return true; }
    const char* TypeName() const override { return "WinScreen"; }
};

}  // namespace gameplay
