#pragma once
// Scene objects that carry plain controllers into the engine's life cycle:
// the per-level record store, the player profile and the main-thread
// dispatcher.
#include <memory>

#include "core/main_thread_dispatcher_object.h"
#include "core/scene_singleton.h"
#include "engine/behaviour.h"
#include "play/session/data_level_manager.h"

namespace gameplay {

// The profile's scene singleton: the process-wide UserDataManager gets the
// scene's wake, pause and quit, and the engine's unscaled clock as its app
// clock (it stands still while the app is paused). Survives scene changes.
class UserDataManagerObject : public core::SceneSingleton<UserDataManagerObject> {
  public:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  private:
    bool handedClock_ = false;
};

// The dispatcher object is core's (scene 0 needs it too).
using core::EnsureMainThreadDispatcher;
using core::MainThreadDispatcherObject;

}  // namespace gameplay
