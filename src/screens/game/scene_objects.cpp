#include "screens/game/scene_objects.h"

#include "core/main_thread_dispatcher.h"
#include "core/settings_store.h"
#include "engine/engine.h"
#include "profile/user_data_manager.h"

namespace gameplay {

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

}  // namespace gameplay
