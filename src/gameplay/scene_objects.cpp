#include "gameplay/scene_objects.h"

#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "meta/user_data_manager.h"

namespace gameplay {

DataLevelManagerObject::DataLevelManagerObject() : manager_(std::make_unique<DataLevelManager>()) {}

void DataLevelManagerObject::Awake() {
    manager_->Awake();
}

void DataLevelManagerObject::Start() {
    manager_->Init();
}

void UserDataManagerObject::Awake() {
    core::SceneSingleton<UserDataManagerObject>::Awake();
    if (!instance.Is(this))
        return;
    UserDataManager& m = UserDataManager::Instance();
    m.Init();
    const engine::Engine* e = &engine();
    m.SetAppClock([e] { return e->clock().unscaledTime; });
    handedClock_ = true;
}

void UserDataManagerObject::OnDestroy() {
    // The clock read this engine: take it back before the engine goes.
    if (handedClock_ && UserDataManager::IsInstanceExisting())
        UserDataManager::Instance().SetAppClock(nullptr);
    core::SceneSingleton<UserDataManagerObject>::OnDestroy();
}

void UserDataManagerObject::OnApplicationPause(bool paused) {
    if (instance.Is(this))
        UserDataManager::Instance().OnApplicationPause(paused);
}

void UserDataManagerObject::OnApplicationQuit() {
    if (instance.Is(this))
        UserDataManager::Instance().OnApplicationQuit();
}

namespace {
engine::BehaviourId g_dispatcher;
}

void MainThreadDispatcherObject::Awake() {
    if (engine().GetBehaviour(g_dispatcher) != nullptr) {
        engine().Destroy(node());
        return;
    }
    g_dispatcher = id();
    registered_ = true;
    engine().DontDestroyOnLoad(node());
    core::MainThreadDispatcher::Instance().SetReady(true);
}

void MainThreadDispatcherObject::Update(float) {
    if (!registered_)
        return;
    core::MainThreadDispatcher::Instance().Update(engine().clock().unscaledDeltaTime);
    // Writes the store could not take (a lock, a full disk) are retried from
    // the frame loop, so no thread is needed.
    core::Settings().RetryPending();
}

void MainThreadDispatcherObject::OnDestroy() {
    if (!registered_)
        return;
    // Without the object nothing would run the queue: actions run at once again.
    core::MainThreadDispatcher::Instance().SetReady(false);
    g_dispatcher = {};
}

void EnsureMainThreadDispatcher(engine::Engine& e) {
    if (e.GetBehaviour(g_dispatcher) != nullptr ||
        e.FindObjectOfType<MainThreadDispatcherObject>(true))
        return;
    engine::NodeId n = e.CreateNode("MainThreadDispatcher");
    e.AddBehaviour<MainThreadDispatcherObject>(n);
}

}  // namespace gameplay
