#pragma once
// Popups over the play screen block input with the play controller's input
// blocker (objBlockRaycast) while they animate in and out.
#include <string_view>

#include "engine/behaviour.h"
#include "engine/node.h"

namespace engine {
class Engine;
class Popup;
}

namespace gameplay {

class GameplayManager;

// Binds the popup's blocking to `controller`, the scene's play controller
// (nothing once it has gone).
void UsePlayBlocker(engine::Popup& popup, engine::Ref<GameplayManager> controller);

// A modal screen's popup: the popup widget on `root`, bound to the play
// blocker. Null when `root` has no popup widget, with an error naming the
// layout file and the node (the screen is then not built).
engine::Popup* BlockingPopup(engine::Engine& e, engine::NodeId root, std::string_view layoutFile,
                             engine::Ref<GameplayManager> controller);

}  // namespace gameplay
