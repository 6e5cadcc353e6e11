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
    if (instance.Is(this))
        UserDataManager::Instance().Init();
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
