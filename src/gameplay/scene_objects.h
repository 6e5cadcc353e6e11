#pragma once
// Scene objects that carry plain controllers into the engine's life cycle:
// the per-level record store, the player profile and the main-thread
// dispatcher.
#include <memory>

#include "core/scene_singleton.h"
#include "engine/behaviour.h"
#include "gameplay/data_level_manager.h"

namespace gameplay {

// Owns the scene's DataLevelManager: wakes it with the scene, loads the
// records when the scene starts.
class DataLevelManagerObject : public engine::Behaviour {
  public:
    DataLevelManagerObject();
    DataLevelManager& manager() { return *manager_; }
    void Awake() override;
    void Start() override;
    const char* TypeName() const override { return "DataLevelManager"; }

  private:
    std::unique_ptr<DataLevelManager> manager_;
};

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

}  // namespace gameplay
