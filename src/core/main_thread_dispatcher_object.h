#pragma once
#include "engine/behaviour.h"

namespace engine {
class Engine;
}

namespace core {

// "MainThreadDispatcher": makes core::MainThreadDispatcher ready when it
// wakes and runs its queue every frame in unscaled time; then gives the
// settings store its chance to land writes it kept in memory. One per process
// (a second one removes itself); survives scene changes.
class MainThreadDispatcherObject : public engine::Behaviour {
  public:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;
    const char* TypeName() const override { return "MainThreadDispatcher"; }

  private:
    bool registered_ = false;
};

// Creates the dispatcher object unless one exists (scene 0 and scene 1 both call it).
void EnsureMainThreadDispatcher(engine::Engine& e);

}  // namespace core
