#include "play/session/tutorial_director.h"

#include <algorithm>

#include "core/settings_store.h"
#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "play/session/tutorials.h"
#include "profile/data_constant.h"
#include "profile/settings_keys.h"

namespace gameplay {

namespace ms = meta::settings;

namespace {

// Under tube `i`, in the board's frame (the guide scales with the board).
engine::Vec2 UnderTube(const BottleControl& b, float highBottle) {
    return {b.startPosition.x, b.startPosition.y - (highBottle * 0.5f + 50)};
}

}  // namespace

// ---------------------------------------------------------------- play events

void TutorialDirector::OnBoardReplaced() {
    if (gm_.tutorials.tutorialTube != nullptr)
        gm_.tutorials.tutorialTube->Deactive();
    gm_.hooks->HideExtraTubeTutorial();
}

void TutorialDirector::CheckExtraTubeGuide() {
    Tutorials& tutorials = gm_.tutorials;
    HudView* hud = gm_.uiControl;
    if (tutorials.tutorialTube == nullptr || hud == nullptr)
        return;
    if (ms::Get(ms::kCurrentLevel) != DataConstant::Current().levelTutorialTube ||
        ms::Get(ms::kIsTutorialTube) != 0 || !gm_.recordsProgress)
        return;
    const engine::Vec2 pos = hud->CallTutorialTube();
    tutorials.tutorialTube->follow = hud->extraTubeButton();
    // The serial is data: the guide's tap for an older board adds no tube to this one.
    const uint32_t serial = gm_.boardSerial();
    tutorials.tutorialTube->Init(pos, gm_.engine().Bind(gm_.node(), [this, serial] {
        if (serial != gm_.boardSerial() || gm_.isWinning)
            return;
        ms::Set(ms::kUseBonusBottle, 1);
        ms::Set(ms::kIsTutorialTube, 1);
        gm_.AddExtraTube(gm_.count);
        gm_.RefreshHudCounters();
        if (gm_.uiControl != nullptr)
            gm_.uiControl->DeactiveNotiTube();
        gm_.tutorials.tutorialTube->Close();
    }));
    PlaceTutorialTubeText();
}

void TutorialDirector::StartLevelGuides() {
    Tutorials& tutorials = gm_.tutorials;
    if (tutorials.tutorial1 != nullptr) {
        if (gm_.indexLevel == 1)
            InitTutorialLevel1();
        else
            tutorials.tutorial1->Close();
    }
    if (tutorials.tutorial2 != nullptr) {
        if (gm_.indexLevel == 2)
            tutorials.tutorial2->Init1(gm_.BoardHasEmptyTube());
        else
            tutorials.tutorial2->Close();
    }
    DeActiveCheckLevel2();
}

void TutorialDirector::OnPickUp(PickUp result, bool lowered) {
    if (gm_.indexLevel != 1)
        return;  // the first-level guide only
    switch (result) {
        case PickUp::Lift:
            InitTutorialLevel2();  // the hand moves under the second tube
            gm_.hooks->FirstLevelGuide(1);
            break;
        case PickUp::LiftedLowered:
            InitTutorialLevel1();
            gm_.hooks->FirstLevelGuide(0);
            break;
        case PickUp::Finished:
            if (lowered) {
                InitTutorialLevel1();
                gm_.hooks->FirstLevelGuide(0);
            }
            break;
        case PickUp::PourAttempt:
            if (gm_.tutorials.tutorial1 != nullptr)
                gm_.tutorials.tutorial1->Close();
            gm_.hooks->FirstLevelGuide(-1);
            break;
        default:
            break;
    }
}

void TutorialDirector::OnTubeLifted(BottleControl& t) {
    if (gm_.indexLevel == 2) {
        CheckTutorialLevel2(&t);
        gm_.hooks->SecondLevelGuideMarks(true);
    }
}

void TutorialDirector::OnTubeLowered() {
    if (gm_.indexLevel == 2) {
        DeActiveCheckLevel2();
        gm_.hooks->SecondLevelGuideMarks(false);
    }
}

void TutorialDirector::OnPourMade() {
    OnTubeLowered();  // the marks go as the lifted tube leaves to pour
}

void TutorialDirector::OnTubeFinished() {
    if (gm_.indexLevel == 2) {
        InitTutorialLevel4();
        gm_.hooks->SecondLevelGuideAdvance();
    }
}

void TutorialDirector::OnRelayout() {
    if (gm_.tutorials.tutorial1 != nullptr && gm_.tutorials.tutorial1->shown())
        InitTutorialLevel1();  // the lifted tube went down: the hand is back at step 1
}

// ---------------------------------------------------------------- the guides' steps

void TutorialDirector::PlaceTutorialTubeText() {
    engine::Engine& e = gm_.engine();
    TutorialControl* t = gm_.tutorials.tutorialTube;
    if (gm_.bottleControls.empty() || !e.IsAlive(t->txt))
        return;
    // The board's extent in canvas units (tube views stand at their glass's centre).
    const float half = gm_.highBottle * 0.5f / gm_.scale;
    float top = -1e9f, bottom = 1e9f;
    for (const BottleControl* b : gm_.bottleControls) {
        const float y = e.WorldPosition(b->node()).y;
        top = std::max(top, y + half);
        bottom = std::min(bottom, y - half);
    }
    const engine::NodeId label = gm_.uiControl->levelLabel();
    const float barBottom = e.WorldPosition(label).y - e.Size(label).y / 2;
    const float handTop =
        e.WorldPosition(t->trsHand).y + e.Size(t->trsHand).y / 2 + kHandBobReach + kHandTextGap;
    const float y =
        TutorialTextY(barBottom, top, bottom, handTop, e.Size(t->txt).y + 2 * kHandTextGap);
    t->PlaceText({0, y});  // across the middle of the screen
}

void TutorialDirector::InitTutorialLevel1() {
    Tutorial1Control* t = gm_.tutorials.tutorial1;
    if (t == nullptr || gm_.indexLevel != 1)
        return;
    if (gm_.bottleControls.empty()) {
        t->Close();
        return;
    }
    t->Init1(UnderTube(*gm_.bottleControls[0], gm_.highBottle));
    gm_.engine().SetLocalScale(t->hand, {gm_.scale, gm_.scale});
}

void TutorialDirector::InitTutorialLevel2() {
    Tutorial1Control* t = gm_.tutorials.tutorial1;
    if (t == nullptr || gm_.indexLevel != 1)
        return;
    // A file with one tube has no second tube to point at.
    if (gm_.bottleControls.size() < 2) {
        t->Close();
        return;
    }
    t->Init2(UnderTube(*gm_.bottleControls[1], gm_.highBottle));
    gm_.engine().SetLocalScale(t->hand, {gm_.scale, gm_.scale});
}

void TutorialDirector::InitTutorialLevel4() {
    if (gm_.tutorials.tutorial2 != nullptr && gm_.indexLevel == 2)
        gm_.tutorials.tutorial2->Init2();
}

void TutorialDirector::CheckTutorialLevel2(BottleControl* bt) {
    if (gm_.indexLevel != 2 || bt == nullptr)
        return;
    engine::Engine& e = gm_.engine();
    const int32_t c = TopColour(bt->idWater);
    size_t nextCheck = 0, nextX = 0;
    for (BottleControl* j : gm_.bottleControls) {
        if (j == bt)
            continue;
        const int mark = GuideMarkFor(j->idWater, c);
        if (mark == 0)
            continue;
        std::vector<engine::NodeId>& pool = mark > 0 ? gm_.checkRect : gm_.xRect;
        size_t& next = mark > 0 ? nextCheck : nextX;
        if (next >= pool.size())
            continue;  // the pool is used up: this tube gets none
        const engine::NodeId m = pool[next++];
        e.SetActive(m, true);
        e.SetLocalPosition(m,
                           {j->startPosition.x, j->startPosition.y + gm_.highBottle * 0.5f + 100});
        e.SetLocalScale(m, {gm_.scale, gm_.scale});
    }
}

void TutorialDirector::DeActiveCheckLevel2() {
    for (auto* pool : {&gm_.checkRect, &gm_.xRect}) {
        for (engine::NodeId m : *pool)
            gm_.engine().SetActive(m, false);
    }
}

}  // namespace gameplay
