#pragma once
// The guides of the game scene: the first-level hand, the second-level marks
// and steps, and the extra-tube overlay. It is told what happens in play (a
// level started, a tube lifted or lowered, a pick-up decided, a pour made, a
// tube finished, the board laid out anew) and moves the guides on.
#include "play/model/selection.h"

namespace gameplay {

class BottleControl;
class GameplayManager;

class TutorialDirector {
  public:
    // Serves `gm`, its owner, for as long as it lives.
    explicit TutorialDirector(GameplayManager& gm) : gm_(gm) {}
    TutorialDirector(const TutorialDirector&) = delete;
    TutorialDirector& operator=(const TutorialDirector&) = delete;

    // ---- play events ----
    // A board replaces the running one: the extra-tube overlay goes.
    void OnBoardReplaced();
    // The extra-tube overlay of its level, when not yet taken.
    void CheckExtraTubeGuide();
    // The guides of the level start: the first- and second-level guides by
    // file index, the marks hidden.
    void StartLevelGuides();
    // A tap's pick-up decision; `lowered`: a lifted tube went down for it.
    void OnPickUp(PickUp result, bool lowered);
    void OnTubeLifted(BottleControl& t);
    void OnTubeLowered();
    void OnPourMade();
    void OnTubeFinished();
    // Every tube moved to a new place (an extra tube came).
    void OnRelayout();

    // ---- the guides' steps ----
    // The extra-tube overlay's text, out of the tubes' way.
    void PlaceTutorialTubeText();
    // The first-level guide's steps: the hand under the first or the second tube.
    void InitTutorialLevel1();
    void InitTutorialLevel2();
    void InitTutorialLevel4();
    void CheckTutorialLevel2(BottleControl* bt);
    void DeActiveCheckLevel2();

  private:
    GameplayManager& gm_;
};

}  // namespace gameplay
