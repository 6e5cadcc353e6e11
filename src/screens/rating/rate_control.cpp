/*
 * Offers the rate prompt and handles its buttons. Bind resolves the layout nodes, wires the clicks
 * and prepares the store address. CallRate then runs after a level start: it reads the count of
 * starts, asks ShouldOffer and opens the popup when the rules agree. The settings store carries
 * the memory between calls, as the last count offered and the player's consent, so the object
 * itself keeps no record of past offers.
 */
#include "screens/rating/rate_control.h"

#include "core/settings_store.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "platform/url_opener.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/data_constant.h"
#include "profile/settings_keys.h"
#include "screens/settings/setting_popup.h"

namespace gameplay {

namespace ms = meta::settings;

// Returns null when a node is missing or the popup cannot be set up. Both checks come before
// AddBehaviour, so a failed bind leaves no RateControl on the root.
RateControl* RateControl::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                               const SceneContext& ctx) {
    engine::NodeId root, anim, rate, later, close;
    engine::LayoutBinder bind(layout, "the rate prompt");
    bind.Node("RateControl", root)
        .Node("panelRate", anim)
        .Node("btnRate", rate)
        .Node("btnLaterRate", later)
        .Node("btnCloseRate", close);
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, root, "layouts/rating.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* p = e.AddBehaviour<RateControl>(root);
    p->anim = anim;
    p->btnRate = rate;
    p->btnLaterRate = later;
    p->btnCloseRate = close;
    p->ctx_ = ctx;
    p->storePage = StorePageAddress(e.platform().appIdentifier);
    if (auto* b = e.GetBehaviour<engine::Button>(rate))
        b->BindClick(root, [p] { p->Rate(); });
    for (engine::NodeId n : {later, close}) {
        if (auto* b = e.GetBehaviour<engine::Button>(n)) {
            b->clickSound.clear();  // Popup::Close plays it
            b->BindClick(root, [p] { p->Close(); });
        }
    }
    return p;
}

// With nothing stored yet, t = 20 in normal play passes unless 20 is a tutorial count, while t =
// 25 fails on the remainder. Zero needs its own test because 0 % 10 is also 0.
bool RateControl::ShouldOffer(int t, bool normalPlay) {
    if (!normalPlay || t <= 0 || t % 10 != 0)
        return false;
    const DataConstant dc = DataConstant::Current();
    if (t == dc.LevelTutorialHint() || t == dc.LevelTutorialTube())
        return false;
    // Only the last offered count is compared: after an offer at 20, a second call at 20 is
    // refused but 30 passes. A stored consent refuses every count.
    return ms::Get(ms::kRateConfirm) == 0 && ms::Get(ms::kLevelRate) != t;
}

void RateControl::CallRate() {
    GameplayManager* gm = ctx_.play.Get();
    if (gm == nullptr)
        return;
    // The level-start count; this reader's default is 1.
    const int t = core::Settings().GetInt(ms::KeyOf(ms::kTotalTimePlayStarts), 1);
    if (!ShouldOffer(t, gm->typeGameplay == TypeGameplay::normal))
        return;
    // Stored before opening, so this count is used up even if the player closes the prompt without
    // rating.
    ms::Set(ms::kLevelRate, t);
    Open();
}

engine::Popup* RateControl::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

bool RateControl::shown() const {
    return engine().ActiveSelf(node());
}

void RateControl::Open() {
    // The parent is moved, not this node, so the whole group holding the prompt comes last among
    // its siblings.
    engine().SetAsLastSibling(engine().Parent(node()));
    PopupWidget()->Open();
}

void RateControl::Rate() {
    // Consent is stored first and does not depend on the store page opening; it is kept even when
    // there is no URL opener.
    ms::Set(ms::kRateConfirm, 1);
    if (ctx_.services.urlOpener)
        platform::OpenUrlLogged(*ctx_.services.urlOpener, storePage);
}

void RateControl::Close() {
    if (shown())
        PopupWidget()->Close();
}

void RateControl::EndIn() {
    PopupWidget()->EndIn();
}

void RateControl::Deactive() {
    PopupWidget()->Deactive();
}

}  // namespace gameplay
