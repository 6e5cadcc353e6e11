#include "play/model/play_tuning.h"

#include "core/config.h"

namespace gameplay {

PlayTuning LoadPlayTuning() {
    const PlayTuning d;
    PlayTuning t;
    t.count = core::config::Get<int>("board", "/count", d.count);
    t.hightBottle = core::config::Get<float>("board", "/hightBottle", d.hightBottle);
    t.timeFill = core::config::Get<float>("board", "/timeFill", d.timeFill);
    t.timeMove = core::config::Get<float>("board", "/timeMove", d.timeMove);
    t.dfwidthBottle = core::config::Get<float>("board", "/dfwidthBottle", d.dfwidthBottle);
    t.dfhighBottle = core::config::Get<float>("board", "/dfhighBottle", d.dfhighBottle);
    t.dfhightGrid = core::config::Get<float>("board", "/dfhightGrid", d.dfhightGrid);
    return t;
}

}  // namespace gameplay
