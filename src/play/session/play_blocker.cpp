#include "play/session/play_blocker.h"

#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"

namespace gameplay {

void UsePlayBlocker(engine::Popup& popup) {
    popup.blockInput = [](bool block) {
        GameplayManager* gm = GameplayManager::instance;
        if (!gm)
            return;
        if (block)
            gm->ChangeToCantBack();
        else
            gm->ChangeToCanBack();
    };
}

}  // namespace gameplay
