/*
 * Asks the player for a star rating and leads on from the answer. One popup has three named views,
 * and UILayout switches the nodes between them: RATE comes first, one to four stars lead to
 * FEEDBACK, and five stars start the platform's review flow. Both ways can end on THANK, which the
 * review flow also reaches when it fails. The review runs through asynchronous callbacks, and a
 * shared Flow object keeps its client alive between them.
 */
#include "screens/rating/popup_rating.h"

#include <algorithm>

#include "base/log.h"
#include "core/config.h"
#include "engine/bind.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "platform/review_client.h"
#include "platform/url_opener.h"
#include "play/session/play_blocker.h"
#include "profile/settings_keys.h"
#include "widgets/ui_layout.h"

namespace gameplay {

namespace ms = meta::settings;

// One review flow and the client it alone uses.
struct PopupRating::Flow {
    // Owned by the flow, so the client lives as long as flow_ or a callback still holds the flow.
    std::unique_ptr<platform::IReviewClient> client;
};

namespace {

// Builds one view as a list of nodes to switch on or off. A node left out of the list gets no
// state from that view, so the views below each name the same four nodes and nothing stays behind
// from the view before.
meta::UILayoutConfig View(std::string id,
                          std::initializer_list<std::pair<engine::NodeId, bool>> shown) {
    meta::UILayoutConfig c;
    c.id = std::move(id);
    for (auto [node, on] : shown) {
        meta::UILayoutConfig::RectData r;
        r.kind = meta::UILayoutConfig::RectData::Kind::Active;
        r.transform = node;
        r.active = on;
        c.rectData.push_back(r);
    }
    return c;
}

}  // namespace

PopupRating* PopupRating::Bind(engine::Engine& e, const engine::LayoutInstance& layout,
                               const SceneContext& ctx) {
    engine::NodeId root;
    engine::LayoutBinder bind(layout, "the star popup");
    bind.Node("PopupRating", root);
    // Only a holder for the node ids. The real behaviour is added after the nodes and the popup
    // widget have been found, so a failed bind leaves nothing attached to the root.
    PopupRating probe;
    bind.Node("panelRating", probe.anim)
        .Node("txtContent", probe.txtContent)
        .Node("imgLike", probe.imgLike)
        .Node("objStars", probe.objStars)
        .Node("btnSendFeedback", probe.btnSendFeedback)
        .Node("btnThankOk", probe.btnThankOk)
        .Node("btnDirectlyOpen", probe.btnDirectlyOpen)
        .Node("btnCloseRating", probe.btnCloseRating);
    for (size_t i = 0; i < 5; ++i) {
        bind.Node("star" + std::to_string(i + 1), probe.star[i]);
        bind.Node("btnStar" + std::to_string(i + 1), probe.btnStar[i]);
    }
    if (!bind.FinishOrReport(e.layouts()))
        return nullptr;
    auto* popup = BlockingPopup(e, root, "layouts/rating.json", ctx.play);
    if (popup == nullptr)
        return nullptr;
    auto* p = e.AddBehaviour<PopupRating>(root);
    p->anim = probe.anim;
    p->txtContent = probe.txtContent;
    p->imgLike = probe.imgLike;
    p->objStars = probe.objStars;
    p->star = probe.star;
    p->btnStar = probe.btnStar;
    p->btnSendFeedback = probe.btnSendFeedback;
    p->btnThankOk = probe.btnThankOk;
    p->btnDirectlyOpen = probe.btnDirectlyOpen;
    p->btnCloseRating = probe.btnCloseRating;
    p->ctx_ = ctx;
    // The app identifier is appended directly, so a configured value has to end where the
    // identifier belongs.
    p->webListing = core::config::Get<std::string>(
                        "store", "/webListing", "https://play.google.com/store/apps/details?id=") +
                    e.platform().appIdentifier;
    // The three views, as named layouts of the popup.
    p->uiLayout = e.AddBehaviour<meta::UILayout>(p->anim);
    p->uiLayout->typeLayout = {
        View("RATE", {{p->objStars, true},
                      {p->btnDirectlyOpen, true},
                      {p->btnSendFeedback, false},
                      {p->btnThankOk, false}}),
        View("FEEDBACK", {{p->objStars, true},
                          {p->btnDirectlyOpen, false},
                          {p->btnSendFeedback, true},
                          {p->btnThankOk, false}}),
        View("THANK", {{p->objStars, false},
                       {p->btnDirectlyOpen, false},
                       {p->btnSendFeedback, false},
                       {p->btnThankOk, true}}),
    };
    for (int i = 0; i < 5; ++i) {
        if (auto* b = e.GetBehaviour<engine::Button>(p->btnStar[static_cast<size_t>(i)]))
            b->BindClick(root, [p, i] { p->ButtonStar(i + 1); });
    }
    const std::pair<engine::NodeId, void (PopupRating::*)()> buttons[] = {
        {p->btnSendFeedback, &PopupRating::ClickFeedBack},
        {p->btnThankOk, &PopupRating::ClosePopUp},
        {p->btnDirectlyOpen, &PopupRating::DirectlyOpen},
        {p->btnCloseRating, &PopupRating::ClosePopUp},
    };
    for (const auto& button : buttons) {
        // A copy: clang before 16 cannot capture a structured binding.
        const auto action = button.second;
        // A missing Button component is skipped without a report; the nodes themselves were
        // checked above.
        if (auto* b = e.GetBehaviour<engine::Button>(button.first))
            b->BindClick(root, [p, action] { (p->*action)(); });
    }
    return p;
}

engine::Popup* PopupRating::PopupWidget() const {
    return engine().GetBehaviour<engine::Popup>(node());
}

bool PopupRating::shown() const {
    return engine().ActiveSelf(node());
}

const std::string& PopupRating::view() const {
    return uiLayout->CurrentLayout();
}

// Undoes what an earlier showing may have left: lit stars, the FEEDBACK or THANK view and the
// heart image.
void PopupRating::OnShown() {
    engine::Engine& e = engine();
    for (engine::NodeId s : star) {
        if (engine::Node* n = e.Get(s); n && n->image)
            n->image->sprite = starFail;
    }
    uiLayout->SetUp("RATE");
    if (engine::Node* n = e.Get(txtContent); n && n->text)
        n->text->text = kContentRateUs;
    if (engine::Node* n = e.Get(imgLike); n && n->image)
        n->image->sprite = iconLike;
}

// The views are reset before the popup opens, so the old state is not what appears. The widget is
// used without a null test because Bind returns no behaviour unless it found one.
void PopupRating::ShowRating() {
    OnShown();
    engine().SetAsLastSibling(engine().Parent(node()));
    PopupWidget()->Open();
}

void PopupRating::ClosePopUp() {
    if (shown())
        PopupWidget()->Close();
}

void PopupRating::ButtonStar(int index) {
    // Values from other callers are brought into range: 0 counts as 1 and 9 as 5.
    index = std::clamp(index, 1, 5);
    engine::Engine& e = engine();
    for (size_t i = 0; i < star.size(); ++i) {
        // With index 3 the positions 0, 1 and 2 turn gold and 3 and 4 are reset, so a lower choice
        // after a higher one also shows correctly.
        if (engine::Node* n = e.Get(star[i]); n && n->image)
            n->image->sprite = static_cast<int>(i) < index ? starGold : starFail;
    }
    // Real time: the answer comes as fast at triple speed.
    e.tasks().AfterRealtime(node(), kStarDelay, [this, index] {
        if (index == 5) {
            // Stored before the review flow starts, so the rating counts as given whatever the
            // flow answers.
            ms::Set(ms::kRated, 1);
            RateAndReview();
        } else {
            ShowFeedback();
        }
    });
}

// Leaves the image alone: OnShown has set the like icon, and only ShowThank replaces it.
void PopupRating::ShowFeedback() {
    uiLayout->SetUp("FEEDBACK");
    if (engine::Node* n = engine().Get(txtContent); n && n->text)
        n->text->text = kContentFeedback;
}

void PopupRating::ClickFeedBack() {
    ShowThank();
}

void PopupRating::ShowThank() {
    engine::Engine& e = engine();
    uiLayout->SetUp("THANK");
    if (engine::Node* n = e.Get(txtContent); n && n->text)
        n->text->text = kContentThank;
    if (engine::Node* n = e.Get(imgLike); n && n->image)
        n->image->sprite = iconHeart;
}

// Opens the store listing and leaves the popup as it is. Without a URL opener the button does
// nothing.
void PopupRating::DirectlyOpen() {
    if (ctx_.services.urlOpener)
        platform::OpenUrlLogged(*ctx_.services.urlOpener, webListing);
}

// Clears flow_ only if it still is the flow that ended, so a late callback cannot remove another
// one. Every way out of a started flow has to come through here, or flow_ stays set and
// RateAndReview returns early from then on.
void PopupRating::EndFlow(const std::shared_ptr<Flow>& f) {
    if (flow_ == f)
        flow_.reset();  // the client goes with the last callback that holds the flow
}

void PopupRating::RateAndReview() {
    if (flow_ != nullptr)
        return;  // one flow at a time: the running one ends on the thank-you view
    auto f = std::make_shared<Flow>();
    if (ctx_.services.reviewClient)
        f->client = ctx_.services.reviewClient();
    // No client means no review on this platform or setup. flow_ has not been set yet, so the next
    // attempt is not blocked.
    if (f->client == nullptr) {
        ShowThank();
        return;
    }
    // Set before the request goes out, because a client may answer during the call itself and
    // EndFlow must then find the flow.
    flow_ = f;
    ++flowsStarted_;
    engine::Engine& e = engine();
    const engine::Owner owner = e.OwnerOf(node());
    // Each answer holds the flow (and so its client) until it has run, and
    // does nothing once the popup's node is gone.
    auto launched = engine::Bind(owner, [this, f](int error) {
        if (error != 0) {
            base::log::Info("review flow: launch failed ({})", error);
            EndFlow(f);
            ShowThank();
            return;
        }
        engine().tasks().AfterRealtime(node(), kThankDelay, [this, f] {
            EndFlow(f);
            ShowThank();
        });
    });
    // The first step: a successful request hands its review info to the same client, which then
    // reports to `launched`. A failed request skips the launch and ends the flow here.
    auto requested = engine::Bind(owner, [this, f, launched](int error, platform::ReviewInfo info) {
        if (error != 0) {
            base::log::Info("review flow: request failed ({})", error);
            EndFlow(f);
            ShowThank();
            return;
        }
        f->client->LaunchReviewFlow(info, launched);
    });
    f->client->RequestReviewFlow(requested);
}

}  // namespace gameplay
