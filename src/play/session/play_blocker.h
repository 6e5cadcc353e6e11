#pragma once
// Popups over the play screen block input with the play controller's input
// blocker (objBlockRaycast) while they animate in and out.
namespace engine {
class Popup;
}

namespace gameplay {

// Binds the popup's blocking to GameplayManager::instance (nothing while none runs).
void UsePlayBlocker(engine::Popup& popup);

}  // namespace gameplay
