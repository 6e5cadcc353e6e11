#pragma once
// The message toast: one line shown for a second. One per process: it
// survives scene changes, and a second one removes itself when it wakes.
#include <string>

#include "core/scene_singleton.h"
#include "engine/behaviour.h"
#include "engine/node.h"
#include "engine/tasks.h"

namespace engine {
class Engine;
}

namespace meta {

// One per process (the first to wake; a later one removes its node), kept
// across scene loads.
class IOSControl : public core::SceneSingleton<IOSControl> {
  public:
    static constexpr float kShowSeconds = 1.0f;
    // The phone's short toast (the ad controller's Message) stays this long.
    static constexpr float kShortToastSeconds = 2.0f;

    engine::NodeId textNoti;  // the toast (a node with a text)

    // Shows `msg`; it hides `seconds` (real time, 1 s unless given) after the
    // newest message, so a message shown while another is up gets its whole time.
    void ShowMessage(const std::string& msg, float seconds = kShowSeconds);
    void Hide();

    const char* TypeName() const override { return "IOSControl"; }

  private:
    engine::TaskId hideTask_;
};

// The toast as a canvas root near the bottom of the screen, hidden.
IOSControl* BuildIOSControl(engine::Engine& e);

}  // namespace meta
