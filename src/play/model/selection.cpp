#include "play/model/selection.h"

#include "level/pour_rule.h"

namespace gameplay {

PickUp CheckPickUp(bool lifted, bool tappedIsLifted, const TubeFlags& tapped) {
    if (!lifted) {
        if (tapped.empty)
            return PickUp::Empty;
        if (tapped.isFinish)
            return PickUp::Finished;
        if (tapped.isFilling)
            return PickUp::Receiving;
        return PickUp::Lift;
    }
    if (tappedIsLifted)
        return PickUp::LiftedLowered;
    if (tapped.isFinish)
        return PickUp::Finished;
    return PickUp::PourAttempt;
}

bool TapReachesPickUp(const TubeFlags& tapped) {
    return !(tapped.isWorking && !tapped.isFilling);
}

TapAction ActionFor(PickUp result, const TubeFlags& tapped) {
    if (!TapReachesPickUp(tapped))
        return TapAction::Ignore;
    if (tapped.isFilling)
        return result == PickUp::PourAttempt ? TapAction::PourAttempt : TapAction::None;
    switch (result) {
        case PickUp::LiftedLowered:
            return TapAction::Lower;
        case PickUp::Lift:
            return TapAction::Raise;
        case PickUp::PourAttempt:
            return TapAction::PourAttempt;
        default:
            return TapAction::None;
    }
}

PourPlan PlanPour(const std::vector<int32_t>& s, const std::vector<int32_t>& t, bool isHinting) {
    PourPlan plan;
    plan.amount = level::PourAmount(s, t, isHinting);
    if (plan.amount > 0)
        plan.colour = level::TopColor(s);
    return plan;
}

}  // namespace gameplay
