#pragma once
// The single-instance base of the app-wide scene objects (the profile's,
// the loading popup): the first to wake registers itself and survives scene
// changes, a later one removes itself. `dontDestroyOnLoad` is a per-object
// scene setting, true at construction. Instance() only reads the
// registration: it never makes an object (whoever needs one builds it).
//
//   class PopupLoading : public core::SceneSingleton<PopupLoading> { ... };
//   PopupLoading* p = PopupLoading::Instance();  // null until one woke
//
// A derived class that overrides Awake or OnDestroy must call the base version.
#include <memory>
#include <typeinfo>

#include "engine/behaviour.h"
#include "engine/engine.h"

namespace core {

template <typename T>
class SceneSingleton : public engine::Behaviour {
  public:
    // The registered object; reads as null once that object is destroyed, though
    // the registration itself stays.
    static inline engine::Ref<T> instance;
    static inline bool instanceExisting = false;

    bool dontDestroyOnLoad = true;

    // The registered object, or null (none woke yet, or it has gone).
    static T* Instance() { return instance.Get(); }

    static bool IsInstanceExisting() { return instanceExisting; }

    std::unique_ptr<engine::Behaviour> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
    const char* TypeName() const override { return typeid(T).name(); }

  protected:
    void Awake() override {
        T* self = static_cast<T*>(this);
        T* registered = instance.Get();
        if (registered == nullptr || registered == self) {
            instance = engine::Ref<T>(self);
            instanceExisting = true;
            if (dontDestroyOnLoad)
                engine().DontDestroyOnLoad(node());
        } else if (registered != self) {
            engine().Destroy(node());
        }
    }

    void OnDestroy() override {
        if (instance.Is(this))
            instanceExisting = false;
    }
};

}  // namespace core
