#pragma once
// The message toast: one line shown for a second. One per process: it
// survives scene changes, and a second one removes itself when it wakes.
#include <string>

#include "engine/behaviour.h"
#include "engine/node.h"
#include "engine/tasks.h"

namespace engine {
class Engine;
}

namespace meta {

class IOSControl : public engine::Behaviour {
  public:
    static constexpr float kShowSeconds = 1.0f;
    static inline engine::Ref<IOSControl> instance;

    engine::NodeId textNoti;  // the toast (a node with a text)

    // Shows `msg`; it hides 1 s (real time) after the newest message, so a
    // message shown while another is up gets its whole second.
    void ShowMessage(const std::string& msg);
    void Hide();

    void Awake() override;
    void OnDestroy() override;
    const char* TypeName() const override { return "IOSControl"; }

  private:
    engine::TaskId hideTask_;
};

// The toast as a canvas root near the bottom of the screen, hidden.
IOSControl* BuildIOSControl(engine::Engine& e);

}  // namespace meta
