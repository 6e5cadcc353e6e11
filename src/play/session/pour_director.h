#pragma once
// The taps and pours of the running board: which tube is lifted, whether a
// pour goes and how much, the undo history's steps, and the win test after a
// pour (one win request per board).
#include <cstdint>

namespace gameplay {

class BottleControl;
class GameplayManager;

class PourDirector {
  public:
    // Serves `gm`, its owner, for as long as it lives.
    explicit PourDirector(GameplayManager& gm) : gm_(gm) {}
    PourDirector(const PourDirector&) = delete;
    PourDirector& operator=(const PourDirector&) = delete;

    // A new board: it may ask for its own win.
    void OnBoardReplaced() { endGameRequested_ = false; }

    // A tap on tube view `index` as the screen delivers it: stopped by the input blocker.
    bool TapTube(int index);
    void CallClickFirstBootle();
    int CheckPickUp(BottleControl* t);  // a PickUp
    void CallPickDownCurrentBottle();
    // The pour attempt from the lifted tube into `target`.
    void TryPour(BottleControl* target);
    void MoveToPositionFill(BottleControl* otherBottle, int amount, int32_t id);
    void AddUndo(BottleControl* b1, BottleControl* b2);
    // Takes the newest step back; false when there is none or a tube is in motion.
    bool UndoStep();
    // The board is solved: the win is recorded (true).
    bool CheckEndBool();
    // Every tube at rest and done: the win is shown once the interstitial closes.
    void CheckEndGame();

  private:
    GameplayManager& gm_;
    bool endGameRequested_ = false;
};

}  // namespace gameplay
