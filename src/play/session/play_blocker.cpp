#include "play/session/play_blocker.h"

#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"

namespace gameplay {

void UsePlayBlocker(engine::Popup& popup, engine::Ref<GameplayManager> controller) {
    popup.blockInput = [controller](bool block) {
        GameplayManager* gm = controller.Get();
        if (!gm)
            return;
        if (block)
            gm->ChangeToCantBack();
        else
            gm->ChangeToCanBack();
    };
}

}  // namespace gameplay
