#pragma once
// What a screen of the game scene may reach, handed to it by the scene
// builder (BuildGameScene) when it binds or builds the screen. Screens take
// their services from here, never through a static instance, so a test can
// build a screen on a scene of its own and a screen never outlives what it
// uses: the play controller is a Ref (null once the scene has gone), the
// profile and the hooks outlive every scene.
#include <functional>

#include "engine/behaviour.h"
#include "engine/node.h"
#include "platform/device_services.h"

namespace engine {
class Engine;
}

class UserDataManager;

namespace gameplay {

class GameplayManager;
class PlayHooks;

struct SceneContext {
    engine::Engine* engine = nullptr;
    // The scene's play controller: level start, Next, boosters, the board.
    engine::Ref<GameplayManager> play;
    // Ads (rewarded and interstitial), analytics and the HUD refresh; a test
    // hands in its own.
    PlayHooks* hooks = nullptr;
    // The player's profile (gems, undos, skins, progress); it saves itself
    // through its own calls.
    UserDataManager* profile = nullptr;
    // The UI canvas ("GameCanvas"): where popups built on their own go.
    engine::NodeId canvas;
    // Opens the free-gem popup (a rewarded ad for gems); empty until the
    // rewards are bound. Bound to the popup's node: a call after it went does nothing.
    std::function<void()> openFreeGemPopup;
    // Opens the developer panel (the "Developer" window of the overlay):
    // the settings popup's hidden taps call it once "CheatEnable" is stored.
    // Set by the scene builder, bound to the scene; does nothing in a build
    // without the developer window.
    std::function<void()> openDeveloperPanel;
    // The phone services (store page, review, notifications, vibration);
    // every one set (the stand-ins when the executable gave none).
    platform::DeviceServices services;
};

// The title of the developer panel's window in the engine's debug panel.
inline constexpr const char* kDeveloperPanelTitle = "Developer";

}  // namespace gameplay
