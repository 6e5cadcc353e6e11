#pragma once
// What play asks of the screens that show it. The HUD and the win popup
// implement these; the scene builder hands them to the play controller, so
// play never includes a screen.
#include <string>

#include "engine/math.h"
#include "engine/node.h"
#include "level/type_gameplay.h"

namespace gameplay {

class HudView {
  public:
    virtual ~HudView() = default;
    // Counters, ad icons and the level label.
    virtual void UpdateMainUI() = 0;
    virtual void CheckSkipLevel(TypeGameplay typeGameplay) = 0;
    virtual void CheckActiveItem() = 0;
    virtual void CheckNotiTube() = 0;
    virtual void DeactiveNotiTube() = 0;
    // The extra-tube guide starts: the extra-tube button's position.
    virtual engine::Vec2 CallTutorialTube() = 0;
    virtual void ActiveHintUI() = 0;
    virtual void DeactiveHintUI() = 0;
    virtual void ActiveBlockAds(const std::string& showText) = 0;
    virtual void ActiveEndPanel() = 0;
    virtual void ShowTimeX3(int seconds) = 0;
    // The level label, the lowest part of the top bar (guides keep below it).
    virtual engine::NodeId levelLabel() const = 0;
    // The extra-tube button (its guide stays over it when the HUD moves).
    virtual engine::NodeId extraTubeButton() const = 0;
};

class WinView {
  public:
    virtual ~WinView() = default;
    virtual void Show(int levelNumber) = 0;
    virtual void Hide() = 0;
    virtual bool shown() const = 0;
    // The node the popup's dimming is drawn in: effects that must show above
    // the dimming are put here.
    virtual engine::NodeId overlayLayer() const = 0;
};

// The rating prompt: asked 0.1 s after each level start whether to offer itself.
class RateView {
  public:
    virtual ~RateView() = default;
    virtual void CallRate() = 0;
};

}  // namespace gameplay
