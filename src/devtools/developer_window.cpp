#include "devtools/developer_window.h"

#include <fmt/format.h>

#include "core/settings_store.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "play/session/gameplay_manager.h"

namespace gameplay {

void DeveloperWindow::Awake() {
    engine::DebugWindow& w = engine().debugPanel().Window(kTitle);
    w.SetRow("FPS", "-");
    w.SetRow("Level", "-");
    w.SetRow("Stored settings", "-");
    // The callbacks look the scene's controller up in the engine's tree when
    // clicked: they never hold one. The panel is the engine's, so the engine
    // outlives them.
    engine::Engine* e = &engine();
    // Restarts the record in play (also one given on the command line), under its level number.
    w.SetButton("Restart level", [e] {
        GameplayManager* gm = e->FindObjectOfType<GameplayManager>();
        if (!gm || !gm->hasBoard)
            return;
        StructLevel record = gm->curentLevel;
        record.no = gm->levelNumber;
        gm->LoadLevelCheat(record);
    });
    w.SetButton("Close", [e] { e->debugPanel().SetWindowOpen(kTitle, false); });
    w.open = false;  // until F12
}

void DeveloperWindow::OnDestroy() {
    engine().debugPanel().RemoveWindow(kTitle);
}

void DeveloperWindow::Update(float) {
    engine::Engine& e = engine();
    engine::DebugPanel& panel = e.debugPanel();
    if (e.GetKeyDown(engine::key::kF1 + 11)) {
        // F12 opens and closes this window only (F10 has the ads table).
        const bool open = !panel.WindowShown(kTitle);
        panel.SetWindowOpen(kTitle, open);
        if (open)
            Refresh();
    }
    ++frames_;
    sinceRefresh_ += e.clock().unscaledDeltaTime;
    if (sinceRefresh_ < kRefreshSeconds)
        return;
    fps_ = static_cast<float>(frames_) / sinceRefresh_;
    frames_ = 0;
    sinceRefresh_ = 0;
    if (panel.WindowShown(kTitle))
        Refresh();
}

void DeveloperWindow::Refresh() {
    engine::DebugWindow& w = engine().debugPanel().Window(kTitle);
    w.SetRow("FPS", fmt::format("{:.0f}", fps_));
    const GameplayManager* gm = engine().FindObjectOfType<GameplayManager>();
    w.SetRow("Level", gm && gm->hasBoard
                          ? fmt::format("{} (file {})", gm->levelNumber, gm->indexLevel)
                          : std::string("none"));
    w.SetRow("Stored settings", fmt::format("{}", core::Settings().List().size()));
}

DeveloperWindow* BuildDeveloperWindow(engine::Engine& e) {
    return e.AddBehaviour<DeveloperWindow>(e.CreateNode("DeveloperWindow"));
}

}  // namespace gameplay
