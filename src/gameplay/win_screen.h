#pragma once
// The default win screen: a small overlay that shows the level as complete
// and goes on to the next level when tapped. The rewards popup replaces it
// through PlayHooks::OpenWinPopup.
#include "engine/behaviour.h"
#include "engine/layout.h"

namespace gameplay {

class WinScreen : public engine::Behaviour {
  public:
    engine::NodeId title;
    engine::NodeId hint;

    // An inactive full-screen overlay under `canvas`.
    // (layouts/win_screen.json; null, with an error logged, when it is broken)
    static WinScreen* Build(engine::Engine& e, engine::NodeId canvas);
    // On a win screen already built as part of another layout.
    static WinScreen* Bind(engine::Engine& e, const engine::LayoutInstance& layout);

    void Show(int levelNumber);
    void Hide();
    bool shown() const;

    bool WantsPointer() const override { return true; }
    void OnPointerClick(const engine::PointerEvent&) override;
    const char* TypeName() const override { return "WinScreen"; }
};

}  // namespace gameplay
