#include "play/model/play_tuning.h"

#include "core/config.h"

namespace gameplay {

PlayTuning LoadPlayTuning() {
    const PlayTuning d;
    PlayTuning t;
    namespace cfg = core::config;
    // Tubes a row holds: a board has at most 24 tubes.
    t.count = cfg::GetInRange<int>("board", "/count", d.count, 1, 24);
    // Sizes in pixels of the design screen; times in seconds (a fill time of
    // 0 divided by zero, one of minutes would stall every pour).
    t.hightBottle = cfg::GetInRange<float>("board", "/hightBottle", d.hightBottle, 1, 10000);
    t.timeFill = cfg::GetInRange<float>("board", "/timeFill", d.timeFill, 0.01f, 10);
    t.timeMove = cfg::GetInRange<float>("board", "/timeMove", d.timeMove, 0.01f, 10);
    t.dfwidthBottle = cfg::GetInRange<float>("board", "/dfwidthBottle", d.dfwidthBottle, 1, 10000);
    t.dfhighBottle = cfg::GetInRange<float>("board", "/dfhighBottle", d.dfhighBottle, 1, 10000);
    t.dfhightGrid = cfg::GetInRange<float>("board", "/dfhightGrid", d.dfhightGrid, 1, 10000);
    return t;
}

}  // namespace gameplay
