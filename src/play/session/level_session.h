#pragma once
// The level of the game scene: which record a level number plays (its file,
// counts and badge), the start from the pack, from a given record or from the
// resume record, the progress a win moves on, and the ways out of a level
// (next, replay, back to main). The board itself is started by its owner.
#include "level/struct_level.h"
#include "play/session/map_chil.h"

namespace gameplay {

class GameplayManager;

class LevelSession {
  public:
    // Serves `gm`, its owner, for as long as it lives.
    explicit LevelSession(GameplayManager& gm) : gm_(gm) {}
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // ---- level start (false when the level could not be started) ----
    void CallStart();
    bool Init(int cLevel);
    bool Init();  // the rebuild from the resume record
    bool LoadLevelCheat(const StructLevel& structLevel, bool record);

    // ---- progression ----
    void CallEndCheckLEvel();
    void Next();
    void Replay();
    void BackToMain();

  private:
    struct RecordChoice {
        int levelNumber = 1;
        int indexLevel = 1;
        MapChil mapChil;
    };
    RecordChoice ChooseRecord(int number);
    void ApplyRecord(const RecordChoice& c);

    GameplayManager& gm_;
};

}  // namespace gameplay
