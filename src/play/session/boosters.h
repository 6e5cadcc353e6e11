#pragma once
// The boosters of a running level: hint mode, the undo booster, the extra
// tube, the skip and triple speed, with the rewarded ad each asks for when
// none is left. A reward answers for the board it was asked for: it is
// dropped for a replaced or won board and waits while a pour is under way.
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/tasks.h"

namespace gameplay {

class GameplayManager;

class Boosters {
  public:
    // Serves `gm`, its owner, for as long as it lives.
    explicit Boosters(GameplayManager& gm) : gm_(gm) {}
    Boosters(const Boosters&) = delete;
    Boosters& operator=(const Boosters&) = delete;

    // ---- the HUD buttons ----
    void HintBtn();
    void CloseHint();
    void Undo();
    void AddBottleAds();
    void SkipLevel();
    void ShowAdsX3Time();

    // ---- the play controller's moments ----
    // A new board: a reward waiting for the old one is dropped.
    void OnBoardReplaced() { pendingReward_.reset(); }
    // Hint mode ends with every board. A rebuild keeps the level's booster
    // flag, so a hint mode it ends unused gives back the flag's value from before.
    void EndHintForNewBoard(bool rebuild);
    // Triple speed still paid for ("time_x3" ahead): on again with what is left.
    void RestoreX3();
    // A pour was made: in hint mode it uses the hint.
    void OnPourMade();
    // Runs a reward that waited for the pours under way, once the board is quiet.
    void Update();

    int x3SecondsLeft() const { return x3Left_; }

  private:
    void RequestReward(const char* placement, std::function<void()> action, bool boardBound = true);
    void EnterHint();
    void RunSkip();
    void StartX3();
    void RunX3Until(int64_t endTicks, int64_t now);
    void TickX3();

    GameplayManager& gm_;
    struct PendingReward {
        uint32_t serial = 0;
        std::function<void()> action;
    };
    std::optional<PendingReward> pendingReward_;
    engine::TaskId x3Task_;
    int x3Left_ = 0;
    // "is_use_item" as it was when hint mode began (none outside hint mode).
    std::optional<int> useItemBeforeHint_;
};

}  // namespace gameplay
