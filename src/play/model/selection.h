#pragma once
// The tap decisions of play as plain functions: the result codes of
// CheckPickUp and what a tap on a tube leads to. The play controller adds the
// effects (lifting, lowering, the first-level guide).
#include <cstdint>
#include <vector>

namespace gameplay {

// Result codes of CheckPickUp (also its int values, which callers compare).
enum class PickUp : int32_t {
    LiftedLowered = -1,  // the tapped tube was the lifted one: now nothing is lifted
    Empty = -2,          // nothing lifted, tapped tube empty
    Finished = -3,       // tapped tube finished (a lifted one is lowered)
    Receiving = -4,      // nothing lifted, tapped tube is being filled
    Lift = 1,            // nothing lifted: the tapped tube becomes the lifted one
    PourAttempt = 2,     // another tube is lifted: try to pour it into the tapped one
};

struct TubeFlags {
    bool empty = false;  // bottom slot is 0
    bool isFinish = false;
    bool isWorking = false;  // away for its own pour
    bool isFilling = false;  // receiving
};

// `lifted`: a tube is lifted; `tappedIsLifted`: it is the tapped one.
PickUp CheckPickUp(bool lifted, bool tappedIsLifted, const TubeFlags& tapped);

// What a tap leads to after CheckPickUp, by the tapped tube's state.
enum class TapAction { Ignore, Lower, Raise, PourAttempt, None };

// Whether CheckPickUp runs at all for the tapped tube (false: the tap is ignored).
bool TapReachesPickUp(const TubeFlags& tapped);
// The action for a CheckPickUp result: a receiving tube only accepts pours.
TapAction ActionFor(PickUp result, const TubeFlags& tapped);

// Slot counts the pour attempt of S into T works with.
struct PourPlan {
    int amount = 0;  // 0: nothing moves, the lifted tube is lowered
    int32_t colour = 0;
};
// The pour attempt (normal mode, or hint mode without the colour condition).
PourPlan PlanPour(const std::vector<int32_t>& s, const std::vector<int32_t>& t, bool isHinting);

}  // namespace gameplay
