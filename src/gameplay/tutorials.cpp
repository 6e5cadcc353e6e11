#include "gameplay/tutorials.h"

#include "engine/button.h"
#include "engine/engine.h"

namespace gameplay {

// ---------------------------------------------------------------- first-level guide

void Tutorial1Control::Show(engine::Vec2 pos, const std::string& text) {
    engine::Engine& e = engine();
    e.SetActive(node(), true);
    e.SetActive(hand, true);
    e.SetLocalPosition(hand, pos);
    e.tweens().Kill(hand);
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
}

bool Tutorial1Control::shown() const {
    return engine().ActiveSelf(node());
}

// ---------------------------------------------------------------- second-level guide

void Tutorial2Control::Init1() {
    engine().SetActive(node(), true);
    engine().Get(txt1)->text->text = string1;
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
    if (auto* b = e.GetBehaviour<engine::Button>(trsBtn)) {
        b->onClick = [this] { ClickBtn(); };
    }
}

void TutorialControl::Place(engine::Vec2 pos) {
    engine::Engine& e = engine();
    e.SetWorldPosition(trsBtn, pos);
    e.SetWorldPosition(trsHand, pos + engine::Vec2{0, 120});
}

void TutorialControl::Update(float) {
    engine::Engine& e = engine();
    if (!e.IsAlive(follow) || !e.ActiveInHierarchy(node()))
        return;
    const engine::Vec2 at = e.WorldPosition(follow);
    if (engine::Length(at - e.WorldPosition(trsBtn)) > 0.01f)
        Place(at);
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
    engine().SetActive(node(), false);
    actionBtn = nullptr;
}

bool TutorialControl::shown() const {
    return engine().ActiveSelf(node());
}

// ---------------------------------------------------------------- binding

Tutorials BindTutorials(engine::Engine& e, const engine::LayoutInstance& layout) {
    Tutorials t;
    engine::NodeId root1, txt1, hand, root2, txt2, rootTube, mask, tHand, btn, guides, check, x;
    engine::LayoutBinder b(layout, "the tutorials");
    b.Node("Tutorial1", root1)
        .Node("txtTutorial1", txt1)
        .Node("hand", hand)
        .Node("Tutorial2", root2)
        .Node("txtTutorial2", txt2)
        .Node("TutorialTube", rootTube)
        .Node("trsMask", mask)
        .Node("trsHand", tHand)
        .Node("trsBtn", btn)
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
    t.tutorialTube->anim = rootTube;
    t.guides = guides;
    t.checkTemplate = check;
    t.xTemplate = x;
    return t;
}

}  // namespace gameplay
