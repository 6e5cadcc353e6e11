/*
 * Shows a randomly chosen word of praise and takes it away again. ShowWin sets the text and plays
 * the entry clip; HideWin plays the exit clip and leaves a timed task, owned by this node, that
 * calls HideObject to deactivate the banner.
 */
#include "screens/rewards/panel_victory_step.h"

#include "engine/engine.h"
#include "screens/rewards/detail/reward_ui.h"

namespace gameplay {

PanelVictoryStep* PanelVictoryStep::Bind(engine::Engine& e, const engine::LayoutInstance& layout) {
    engine::NodeId root, popup, text;
    engine::LayoutBinder bind(layout, "the praise banner");
    bind.Node("PanelVictoryStep", root).Node("objVictoryStep", popup).Node("txtVictoryStep", text);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* p = e.AddBehaviour<PanelVictoryStep>(root);
    p->animator = popup;
    p->objPopup = popup;
    p->txt = text;
    return p;
}

void PanelVictoryStep::ShowWin() {
    engine::Engine& e = engine();
    // Drops a hide still pending from an earlier HideWin, which would otherwise switch off the new
    // banner up to a second later.
    e.tasks().CancelOwned(node());
    const int r = randomInt ? randomInt(0, 99) : 0;
    // The remainder maps the draw onto the seven words: 99 gives 1, "Crazy". With no random source
    // r is 0, "Fantastic".
    rewards::detail::SetText(e, txt, strWinGame[static_cast<size_t>(r) % strWinGame.size()]);
    e.SetActive(objPopup, true);
    e.PlayClip(animator, "VictoryStep");
}

void PanelVictoryStep::HideWin() {
    engine::Engine& e = engine();
    if (!shown())
        return;
    e.PlayClip(animator, "VictoryStepback");
    // The banner stays active for this second so that the exit clip can be seen.
    e.tasks().After(node(), 1.0f, [this] { HideObject(); });
}

void PanelVictoryStep::HideObject() {
    engine().tasks().CancelOwned(node());
    engine().StopClip(animator);
    engine().SetActive(objPopup, false);
}

bool PanelVictoryStep::shown() const {
    return engine().ActiveInHierarchy(objPopup);
}

}  // namespace gameplay
