#include "play/session/play_blocker.h"

#include "engine/engine.h"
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

engine::Popup* BlockingPopup(engine::Engine& e, engine::NodeId root, std::string_view layoutFile,
                             engine::Ref<GameplayManager> controller) {
    auto* popup = e.GetBehaviour<engine::Popup>(root);
    if (popup == nullptr) {
        const engine::Node* n = e.TryGet(root);
        e.layouts().ReportError(std::string(layoutFile) + ": node \"" +
                                (n != nullptr ? n->name : std::string("?")) +
                                "\" needs a popup widget (\"widget\": {\"type\": \"popup\"}): the "
                                "screen opens it");
        return nullptr;
    }
    UsePlayBlocker(*popup, std::move(controller));
    return popup;
}

}  // namespace gameplay
