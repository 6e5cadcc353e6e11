#pragma once
// The "Developer" window of the developer overlay (engine/debug_panel.h):
// frames per second, the level in play and the number of stored settings,
// refreshed twice a second while the overlay is shown, and a restart button.
// F12 shows and hides the overlay (the game's hidden way in comes later).
#include "engine/behaviour.h"

namespace gameplay {

class DeveloperWindow : public engine::Behaviour {
  public:
    static constexpr const char* kTitle = "Developer";
    static constexpr float kRefreshSeconds = 0.5f;

    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;
    // Writes the rows now.
    void Refresh();
    const char* TypeName() const override { return "DeveloperWindow"; }

  private:
    float sinceRefresh_ = 0;
    int frames_ = 0;
    float fps_ = 0;
};

// The window's scene object (a root, no pictures).
DeveloperWindow* BuildDeveloperWindow(engine::Engine& e);

}  // namespace gameplay
