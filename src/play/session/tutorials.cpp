#include "play/session/tutorials.h"

#include <cmath>
#include <numbers>

#include "engine/button.h"
#include "engine/engine.h"

namespace gameplay {

void BobHand(engine::Engine& e, engine::NodeId hand, engine::Vec2 rest, engine::Vec2 towards,
             float clearance) {
    e.tweens().Kill(hand);
    // One long tween whose setter makes the periodic motion: nothing is
    // made anew each cycle, and the motion stops with the hand's tweens.
    auto place = [&e, hand, rest, towards, clearance](float t) {
        const float phase = 2 * std::numbers::pi_v<float> * t / kHandBobPeriod;
        // From farthest (phase 0) to `clearance` short of the point, in
        // canvas units whatever the scale of the hand's frame.
        const float back = clearance + kHandBobReach * (0.5f + 0.5f * std::cos(phase));
        const float along = -back * e.LocalScale(hand).y;
        e.SetLocalPosition(hand, {rest.x + towards.x * along, rest.y + towards.y * along});
    };
    place(0);
    e.tweens()
        .Value(hand, 0, kHandBobTweenLength, kHandBobTweenLength, place)
        .SetEase(engine::Ease::Linear)
        .OnComplete([&e, hand, rest, towards, clearance] {
            if (e.ActiveInHierarchy(hand))
                BobHand(e, hand, rest, towards, clearance);
        });
}

// ---------------------------------------------------------------- first-level guide

void Tutorial1Control::Show(engine::Vec2 pos, const std::string& text) {
    engine::Engine& e = engine();
    e.SetActive(node(), true);
    e.SetActive(hand, true);
    // Under the tube, the finger up at it, tapping towards it.
    BobHand(e, hand, pos, {0, 1}, kHandClearance);
    if (engine::Node* t = e.Get(txt))
        t->text->text = text;
}

void Tutorial1Control::Init1(engine::Vec2 pos) {
    Show(pos, string1);
}

void Tutorial1Control::Init2(engine::Vec2 pos) {
    Show(pos, string2);
}

void Tutorial1Control::Close() {
    engine().SetActive(node(), false);
    engine().SetActive(hand, false);
    engine().tweens().Kill(hand);
}

bool Tutorial1Control::shown() const {
    return engine().ActiveSelf(node());
}

// ---------------------------------------------------------------- second-level guide

void Tutorial2Control::Init1(bool boardHasEmptyTube) {
    engine().SetActive(node(), true);
    engine().Get(txt1)->text->text = boardHasEmptyTube ? string1 : string1NoEmptyTube;
}

void Tutorial2Control::Init2() {
    engine().SetActive(node(), true);
    engine().Get(txt1)->text->text = string3;
}

void Tutorial2Control::Close() {
    engine().SetActive(node(), false);
}

bool Tutorial2Control::shown() const {
    return engine().ActiveSelf(node());
}

int32_t TopColour(const std::vector<int32_t>& tube) {
    int32_t top = 0;
    for (int32_t id : tube) {
        if (id == 0)
            break;
        top = id;
    }
    return top;
}

int GuideMarkFor(const std::vector<int32_t>& tube, int32_t liftedTop) {
    if (tube.empty() || tube[0] == 0)
        return 1;
    if (tube.back() != 0)
        return 0;
    return TopColour(tube) == liftedTop ? 1 : -1;
}

// ---------------------------------------------------------------- extra-tube tutorial

void TutorialControl::Init(engine::Vec2 pos, std::function<void()> action) {
    engine::Engine& e = engine();
    e.StopClip(anim);
    e.SetActive(node(), true);
    e.SetAsLastSibling(node());
    if (engine::Node* n = e.Get(anim))
        n->alpha = 1;
    e.PlayClip(anim, "init");
    Place(pos);
    actionBtn = std::move(action);
    if (auto* b = e.GetBehaviour<engine::Button>(trsBtn))
        b->BindClick(node(), [this] { ClickBtn(); });
}

void TutorialControl::Place(engine::Vec2 pos) {
    engine::Engine& e = engine();
    e.SetWorldPosition(trsBtn, pos);
    // Above the button, the finger down at it, tapping towards it.
    e.SetWorldPosition(trsHand, pos + engine::Vec2{0, 120});
    BobHand(e, trsHand, e.LocalPosition(trsHand), {0, -1}, 0);
}

void TutorialControl::Update(float) {
    engine::Engine& e = engine();
    if (!e.IsAlive(follow) || !e.ActiveInHierarchy(node()))
        return;
    const engine::Vec2 at = e.WorldPosition(follow);
    if (engine::Length(at - e.WorldPosition(trsBtn)) > 0.01f)
        Place(at);
}

void TutorialControl::PlaceText(engine::Vec2 pos) {
    engine().SetWorldPosition(txt, pos);
}

float TutorialTextY(float barBottom, float boardTop, float boardBottom, float handTop,
                    float textHeight) {
    const float above = barBottom - boardTop, below = boardBottom - handTop;
    if (below >= textHeight && below >= above)
        return (boardBottom + handTop) / 2;
    if (above >= textHeight)
        return (barBottom + boardTop) / 2;
    return handTop + textHeight / 2;
}

void TutorialControl::ClickBtn() {
    std::function<void()> a = std::move(actionBtn);
    actionBtn = nullptr;
    if (a)
        a();
}

void TutorialControl::Close() {
    engine::Engine& e = engine();
    // The mask must not outlive the clip: it would block every tap.
    e.PlayClip(anim, "close",
               {[this](std::string_view ev) {
                    if (ev == "Deactive")
                        Deactive();
                },
                [this] { Deactive(); }});
}

void TutorialControl::Deactive() {
    engine().StopClip(anim);
    engine().tweens().Kill(trsHand);
    engine().SetActive(node(), false);
    actionBtn = nullptr;
}

bool TutorialControl::shown() const {
    return engine().ActiveSelf(node());
}

// ---------------------------------------------------------------- binding

Tutorials BindTutorials(engine::Engine& e, const engine::LayoutInstance& layout) {
    Tutorials t;
    engine::NodeId root1, txt1, hand, root2, txt2, rootTube, mask, tHand, btn, tubeText, guides,
        check, x;
    engine::LayoutBinder b(layout, "the tutorials");
    b.Node("Tutorial1", root1)
        .Node("lblTutorial1", txt1)
        .Node("hand", hand)
        .Node("Tutorial2", root2)
        .Node("lblTutorial2", txt2)
        .Node("TutorialTube", rootTube)
        .Node("trsMask", mask)
        .Node("trsHand", tHand)
        .Node("trsBtn", btn)
        .Node("txtTutorialTube", tubeText)
        .Node("Guides", guides)
        .Node("checkMark", check)
        .Node("xMark", x);
    if (!b.FinishOrReport(e.layouts())) {
        return t;
    }
    t.tutorial1 = e.AddBehaviour<Tutorial1Control>(root1);
    t.tutorial1->hand = hand;
    t.tutorial1->txt = txt1;
    t.tutorial2 = e.AddBehaviour<Tutorial2Control>(root2);
    t.tutorial2->txt1 = txt2;
    t.tutorialTube = e.AddBehaviour<TutorialControl>(rootTube);
    t.tutorialTube->trsMask = mask;
    t.tutorialTube->trsHand = tHand;
    t.tutorialTube->trsBtn = btn;
    t.tutorialTube->txt = tubeText;
    t.tutorialTube->anim = rootTube;
    t.guides = guides;
    t.checkTemplate = check;
    t.xTemplate = x;
    return t;
}

}  // namespace gameplay
