/*
 * Opens one popup with a picture, a line and a single kept action, and runs that action at most
 * once per opening. Open stores the action and turns the buttons on; Use takes the action out,
 * closes the popup and then runs it, while Close leaves it unrun. The engine's popup widget on the
 * same node does the opening and closing.
 */
#include "screens/rewards/reward_control.h"

#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "play/session/play_blocker.h"
#include "screens/rewards/detail/reward_ui.h"

namespace gameplay {

namespace ui = rewards::detail;

RewardControl* RewardControl::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                                   const std::string& root, const std::string& prefix,
                                   engine::Ref<GameplayManager> controller) {
    engine::NodeId r, panel, ima, text, use, close;
    engine::LayoutBinder bind(layout, "the reward popup " + root);
    bind.Node(root, r)
        .Node("panel" + prefix, panel)
        .Node("ima" + prefix, ima)
        .Node("text" + prefix, text)
        .Node("btnUse" + prefix, use)
        .Node("btnClose" + prefix, close);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, r, "layouts/rewards.json", controller);
    if (popup == nullptr)
        return nullptr;
    auto* c = e.AddBehaviour<RewardControl>(r);
    c->anim = panel;
    c->ima = ima;
    c->text = text;
    c->btnUse = use;
    c->btnClose = close;
    ui::OnClick(e, use, r, [c] { c->Use(); });
    ui::OnClick(e, close, r, [c] { c->Close(); });
    return c;
}

engine::Popup* RewardControl::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

void RewardControl::Open(const std::string& spr, std::function<void()> action,
                         const std::string& line) {
    engine::Engine& e = engine();
    // An empty picture name or line leaves what the popup showed before in place.
    if (!spr.empty())
        ui::SetPicture(e, ima, spr);
    if (!line.empty())
        ui::SetText(e, text, line);
    actionUse = std::move(action);
    ui::SetInteractable(e, btnUse, true);
    ui::SetInteractable(e, btnClose, true);
    e.SetAsLastSibling(node());
    PopupWidget()->Open();
}

void RewardControl::Use() {
    if (!shown() || PopupWidget()->blocking())
        return;  // closing, or still coming in
    // Forgotten before it runs: a second tap cannot run it again.
    std::function<void()> action = std::move(actionUse);
    actionUse = nullptr;
    // Closed before the action runs: an action that opened this popup again would otherwise be
    // shut straight after.
    Close();
    if (action)
        action();
}

void RewardControl::Close() {
    if (!shown())
        return;
    // Off at once, so no tap on either button is taken while the popup closes; Open turns them on
    // again.
    ui::SetInteractable(engine(), btnUse, false);
    ui::SetInteractable(engine(), btnClose, false);
    PopupWidget()->Close();
}

void RewardControl::EndIn() {
    PopupWidget()->EndIn();
}

void RewardControl::Deactive() {
    PopupWidget()->Deactive();
}

bool RewardControl::shown() const {
    return engine().ActiveSelf(node());
}

}  // namespace gameplay
