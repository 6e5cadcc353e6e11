#include "devtools/board_dump.h"

#include <cmath>

#include "core/settings_store.h"
#include "engine/engine.h"
#include "play/board/bottle_control.h"
#include "play/board/wave_control.h"
#include "play/session/gameplay_manager.h"
#include "profile/settings_keys.h"

namespace gameplay {

namespace {

// Rounded so a dump reads the same on every machine.
double Round(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

}  // namespace

base::Json DumpBoard(const GameplayManager& gm) {
    namespace ms = meta::settings;
    const engine::Engine& e = gm.engine();
    base::Json out = base::Json::object();
    out["time"] = Round(e.clock().time);
    base::Json tubes = base::Json::array();
    int pickup = -1;
    for (size_t i = 0; i < gm.bottleControls.size(); ++i) {
        const BottleControl* b = gm.bottleControls[i];
        if (b == gm.currentPickup)
            pickup = static_cast<int>(i);
        base::Json t = base::Json::object();
        t["idWater"] = b->idWater;
        t["isFinish"] = b->isFinish;
        t["isWorking"] = b->isWorking;
        t["isFilling"] = b->isFilling();
        t["countBottleinFill"] = b->countBottleinFill();
        t["speedFill"] = Round(b->speedFill());
        t["valueWaterCurrent"] = Round(b->valueWaterCurrent);
        const engine::Vec2 p = e.WorldToLocal(gm.bottleParent, e.WorldPosition(b->node()));
        t["position"] = {Round(p.x), Round(p.y)};
        t["angle"] = Round(e.Rotation(b->node()));
        t["waterFall"] = !b->waterFall.IsNull();
        const WaveControl* w = b->waveControl.Get();
        t["waveControl"] = w != nullptr && w->shown();
        t["waveScaleY"] = w != nullptr && w->shown() ? Round(e.LocalScale(w->node()).y) : 0.0;
        tubes.push_back(std::move(t));
    }
    out["tubes"] = std::move(tubes);
    out["currentPickup"] = pickup;
    out["isWinning"] = gm.isWinning;
    out["isHinting"] = gm.isHinting;
    out["isX3Time"] = gm.isX3Time;
    out["listUndo"] = gm.structUndo.listUndo.size();
    auto& store = core::Settings();
    out["current_level1"] =
        store.GetInt(std::string(ms::kCurrentLevel.key), ms::kCurrentLevel.defaultValue);
    out["highest_level"] =
        store.GetInt(std::string(ms::kHighestLevel.key), ms::kHighestLevel.defaultValue);
    out["currentLevel"] = store.GetString(std::string(ms::kCurrentLevelSave.key), "");
    return out;
}

std::string DumpBoardLine(const GameplayManager& gm) {
    return DumpBoard(gm).dump();
}

}  // namespace gameplay
