/*
 * Runs three popups and one banner that share a layout. BindSmallPopups finds the nodes, attaches
 * one behaviour to each root and connects the buttons to its methods. The three popups go through
 * the same Open and Hide helpers, which work on the Popup widget of the behaviour's own node. The
 * banner uses no Popup: its Update watches the current board, switches a node on and plays a clip
 * whose event switches it off again.
 */
#include "screens/popups/small_popups.h"

#include <string>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/ui/popup.h"
#include "play/session/gameplay_manager.h"
#include "play/session/play_blocker.h"
#include "profile/user_data_manager.h"

namespace gameplay {

namespace {

engine::Popup* PopupOf(const engine::Behaviour& b) {
    return b.engine().GetBehaviour<engine::Popup>(b.node());
}

// Raises the parent, not the popup's own node, so the group in which the popup sits becomes the
// last of its siblings.
void Open(engine::Behaviour& b) {
    b.engine().SetAsLastSibling(b.engine().Parent(b.node()));
    if (engine::Popup* p = PopupOf(b))
        p->Open();
}

// Close is called only on an active node, so a handler may run when the popup is already hidden
// without closing it a second time.
void Hide(engine::Behaviour& b) {
    if (engine::Popup* p = PopupOf(b); p && b.engine().ActiveSelf(b.node()))
        p->Close();
}

void SetText(engine::Engine& e, engine::NodeId n, const char* text) {
    if (engine::Node* node = e.Get(n); node && node->text)
        node->text->text = text;
}

// Captures the owner as a plain pointer and binds the click to the owner's node. The owner must
// therefore be a behaviour that is already attached, as node() is read here. A node without a
// Button is skipped.
template <class T>
void OnClick(engine::Engine& e, engine::NodeId button, T* owner, void (T::*action)()) {
    if (auto* b = e.GetBehaviour<engine::Button>(button))
        b->BindClick(owner->node(), [owner, action] { (owner->*action)(); });
}

}  // namespace

// ---------------------------------------------------------------- out of time or moves

void PopupEndGame::ShowPopup(int typeLevel) {
    engine::Engine& e = engine();
    if (typeLevel == static_cast<int>(TypeLevel::Time)) {
        SetText(e, txtTitle, "out of time");
        SetText(e, txtDest, "add more time to continue!");
    } else if (typeLevel == static_cast<int>(TypeLevel::Move)) {
        SetText(e, txtTitle, "out of move");
        SetText(e, txtDest, "add more move to continue!");
    }
    // The offer that fits the kind; other kinds keep what was shown.
    if (typeLevel == static_cast<int>(TypeLevel::Time) ||
        typeLevel == static_cast<int>(TypeLevel::Move)) {
        // Both buttons are set on each such call, because an earlier show may have left the other
        // one active. For a Time level btnAddTime goes on and btnAddMove goes off.
        e.SetActive(btnAddTime, typeLevel == static_cast<int>(TypeLevel::Time));
        e.SetActive(btnAddMove, typeLevel == static_cast<int>(TypeLevel::Move));
    }
    Open(*this);
}

// Play keeps no time or move limit that could be raised: the offers close the popup.
void PopupEndGame::AddMove() {
    HidePopup();
}

void PopupEndGame::AddTime() {
    HidePopup();
}

void PopupEndGame::ClickRetry() {
    HidePopup();
    // Without a current gameplay manager the retry only closes the popup.
    if (GameplayManager* gm = ctx.play.Get())
        gm->Replay();
}

void PopupEndGame::HidePopup() {
    Hide(*this);
}

// ---------------------------------------------------------------- hard level

void PopupLevelHard::ShowPopup() {
    Open(*this);
}

// Play and skip both end here, so the profile counts an answered offer and not which answer was
// given. Without a profile the popup still closes.
void PopupLevelHard::Answer() {
    Hide(*this);
    if (ctx.profile != nullptr)
        ++ctx.profile->DataUser().levelSpecialShowed;
}

void PopupLevelHard::ClickPlay() {
    Answer();
}

void PopupLevelHard::ClickSkip() {
    Answer();
}

// ---------------------------------------------------------------- level-start banner

bool PopupStartLevel::shown() const {
    return engine().ActiveSelf(objStart);
}

void PopupStartLevel::Update(float) {
    // A new board of a new level (not a rebuild or a replay of the same one).
    GameplayManager* gm = ctx.play.Get();
    // Runs each frame, so the usual case leaves here: no board yet, or the board already seen.
    if (gm == nullptr || !gm->hasBoard || gm->boardSerial() == seenBoard_)
        return;
    // Noted before the level is compared, so a rebuilt board of the same level is dealt with once
    // and not examined again on the next frame.
    seenBoard_ = gm->boardSerial();
    if (gm->levelNumber == seenLevel_)
        return;
    // Noted for levels without a banner too. Going from 20 to 21 and back to 20 therefore greets
    // level 20 again, while a replay of 20 does not.
    seenLevel_ = gm->levelNumber;
    // Level 20 leaves no remainder by 10 and is greeted, 21 is not. The first test keeps out level
    // 0, which would also leave no remainder.
    if (gm->levelNumber > 0 && gm->levelNumber % kEvery == 0) {
        if (engine::Node* n = engine().Get(txtLevel); n && n->text)
            n->text->text = "LEVEL " + std::to_string(gm->levelNumber);
        ShowBar();
    }
}

void PopupStartLevel::ShowBar() {
    engine::Engine& e = engine();
    e.SetActive(objStart, true);
    // The clip's own event takes the banner down. Nothing else in this class hides it, so a clip
    // without a "HideObject" event would leave objStart active.
    e.PlayClip(objStart, "StartLevel",
               {[this](std::string_view ev) {
                    if (ev == "HideObject")
                        HideObject();
                },
                {}});
    RunEffect();
}

// Separate from the clip, and skipped when the node carries no particles.
void PopupStartLevel::RunEffect() {
    if (engine::Node* n = engine().Get(particleSystem); n && n->particles)
        engine().PlayParticles(particleSystem);
}

void PopupStartLevel::HideObject() {
    engine().SetActive(objStart, false);
}

// ---------------------------------------------------------------- no ads

void PopupRemoveAds::ShowPopup() {
    Open(*this);
}

void PopupRemoveAds::ClickBuyRemoveAds() {
    Hide(*this);
}

void PopupRemoveAds::ClosePopup() {
    Hide(*this);
}

// ---------------------------------------------------------------- binding

SmallPopups BindSmallPopups(engine::Engine& e, const engine::LayoutInstance& layout,
                            const SceneContext& ctx) {
    engine::NodeId endRoot, hardRoot, startRoot, adsRoot;
    engine::NodeId title, dest, addMove, addTime, retry, image, play, skip, banner, level, buy,
        close;
    engine::LayoutBinder bind(layout, "the small popups");
    bind.Node("PopupEndGame", endRoot)
        .Node("txtTitle", title)
        .Node("txtDest", dest)
        .Node("btnAddMove", addMove)
        .Node("btnAddTime", addTime)
        .Node("btnRetryEndGame", retry)
        .Node("image", image)
        .Node("PopupLevelHard", hardRoot)
        .Node("btnPlayHard", play)
        .Node("btnSkipHard", skip)
        .Node("PopupStartLevel", startRoot)
        .Node("objStart", banner)
        .Node("txtLevelStart", level)
        .Node("PopupRemoveAds", adsRoot)
        .Node("btnBuyRemoveAds", buy)
        .Node("btnCloseRemoveAds", close);
    if (!bind.FinishOrReport(e.layouts()))
        return {};
    // All three widgets are checked before the first behaviour is added, so the caller gets either
    // four pointers or none. The banner's root is left out because it needs no Popup.
    for (engine::NodeId r : {endRoot, hardRoot, adsRoot}) {
        if (BlockingPopup(e, r, "layouts/popups.json", ctx.play) == nullptr)
            return {};
    }
    SmallPopups s;
    s.endGame = e.AddBehaviour<PopupEndGame>(endRoot);
    s.endGame->ctx = ctx;
    s.endGame->txtTitle = title;
    s.endGame->txtDest = dest;
    s.endGame->btnAddMove = addMove;
    s.endGame->btnAddTime = addTime;
    s.endGame->btnRetryEndGame = retry;
    s.endGame->image = image;
    OnClick(e, addMove, s.endGame, &PopupEndGame::AddMove);
    OnClick(e, addTime, s.endGame, &PopupEndGame::AddTime);
    OnClick(e, retry, s.endGame, &PopupEndGame::ClickRetry);
    s.levelHard = e.AddBehaviour<PopupLevelHard>(hardRoot);
    s.levelHard->ctx = ctx;
    s.levelHard->btnPlayHard = play;
    s.levelHard->btnSkipHard = skip;
    OnClick(e, play, s.levelHard, &PopupLevelHard::ClickPlay);
    OnClick(e, skip, s.levelHard, &PopupLevelHard::ClickSkip);
    s.startLevel = e.AddBehaviour<PopupStartLevel>(startRoot);
    s.startLevel->ctx = ctx;
    s.startLevel->objStart = banner;
    s.startLevel->txtLevel = level;
    // The banner node serves as the particle node as well; the layout has no separate name for it.
    s.startLevel->particleSystem = banner;
    s.removeAds = e.AddBehaviour<PopupRemoveAds>(adsRoot);
    s.removeAds->btnBuyRemoveAds = buy;
    s.removeAds->btnCloseRemoveAds = close;
    OnClick(e, buy, s.removeAds, &PopupRemoveAds::ClickBuyRemoveAds);
    OnClick(e, close, s.removeAds, &PopupRemoveAds::ClosePopup);
    // Popup::Close plays the click itself.
    for (engine::NodeId b : {addMove, addTime, retry, play, skip, buy, close}) {
        // The handlers of these seven buttons all go through Hide, so a sound of the button's own
        // would come on top of the popup's.
        if (auto* button = e.GetBehaviour<engine::Button>(b))
            button->clickSound.clear();
    }
    return s;
}

}  // namespace gameplay
