#pragma once
// Popups over the play screen block input with the play controller's input
// blocker (objBlockRaycast) while they animate in and out.
#include "engine/behaviour.h"

namespace engine {
class Popup;
}

namespace gameplay {

class GameplayManager;

// Binds the popup's blocking to `controller`, the scene's play controller
// (nothing once it has gone).
void UsePlayBlocker(engine::Popup& popup, engine::Ref<GameplayManager> controller);

}  // namespace gameplay
