// A level file taken up by play (as `--level-file` gives it): play starts it
// or refuses it with the "could not be loaded" path, then taps and frames
// run on the board.
#include <cstdint>
#include <string_view>

#include "core/settings_store.h"
#include "devtools/headless_session.h"
#include "engine/engine.h"
#include "fuzz_check.h"
#include "fuzz_play_session.h"
#include "level/struct_level.h"
#include "play/board/bottle_control.h"
#include "play/session/gameplay_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BootPlaySession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto level = level::ParseLevel(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!level)
        return 0;
    gameplay::GameplayManager& g = fuzz::PlaySession().gm();
    if (g.IsWinScreenShown())
        g.Next();
    fuzz::Frames(1);
    const size_t before = g.bottleControls.size();
    if (!g.LoadLevelCheat(*level)) {
        fuzz::Require(g.bottleControls.size() == before, "a refused level changed the board");
        return 0;
    }
    fuzz::Require(g.bottleControls.size() == level->data.size(),
                  "the board does not show the level's tubes");
    fuzz::Draw draw(data, size);
    const uint32_t n = static_cast<uint32_t>(g.bottleControls.size());
    for (int i = 0; i < 16; ++i) {
        if (draw.Next(3) == 0)
            fuzz::Frames(static_cast<int>(draw.Next(60)));
        else
            (void)g.TapTube(static_cast<int>(draw.Next(n)));
    }
    fuzz::Frames(180);
    return 0;
}
