// The resume record taken up by play: the tube-skin rebuild starts the board
// from whatever "currentLevel" holds (or refuses it), then taps, undo steps
// from the record's history and frames run on it.
#include <cstdint>
#include <memory>
#include <string>

#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "fuzz_check.h"
#include "fuzz_play_session.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"
#include "profile/settings_keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BootPlaySession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gameplay::GameplayManager& g = fuzz::PlaySession().gm();
    if (g.IsWinScreenShown())
        g.Next();
    fuzz::Frames(1);
    core::Settings().SetString(meta::settings::KeyOf(meta::settings::kCurrentLevelSave),
                               std::string(reinterpret_cast<const char*>(data), size));
    const size_t before = g.bottleControls.size();
    const bool rebuilt = g.Init();
    if (!rebuilt)
        fuzz::Require(g.bottleControls.size() == before, "a refused record changed the board");
    fuzz::Draw draw(data, size);
    for (int i = 0; i < 12; ++i) {
        const size_t n = g.bottleControls.size();
        switch (draw.Next(4)) {
            case 0:
            case 1:
                if (n > 0)
                    (void)g.TapTube(static_cast<int>(draw.Next(static_cast<uint32_t>(n))));
                break;
            case 2:
                (void)g.Undo();
                break;
            default:
                fuzz::Frames(static_cast<int>(draw.Next(40)));
                break;
        }
    }
    fuzz::Frames(120);
    for (const gameplay::BottleControl* b : g.bottleControls)
        fuzz::Require(b->idWater.size() <= 64, "a tube grew past any level's capacity");
    return 0;
}
