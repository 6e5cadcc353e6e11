#pragma once
// The single-instance base of scene controllers. `instance` and
// `instanceExisting` are class-wide; `dontDestroyOnLoad` is a per-object
// scene setting, true at construction.
//
//   class BgControl : public core::SceneSingleton<BgControl> { ... };
//   BgControl* bg = BgControl::Instance();
//
// A derived class that overrides Awake or OnDestroy must call the base version.
#include <string>
#include <typeinfo>

#include "base/log.h"
#include "engine/behaviour.h"
#include "engine/engine.h"

namespace core {

namespace detail {
std::string ShortTypeName(const char* mangled);
}

template <typename T>
class SceneSingleton : public engine::Behaviour {
  public:
    // The registered object; reads as null once that object is destroyed, though
    // the registration itself stays.
    static inline engine::Ref<T> instance;
    static inline bool instanceExisting = false;

    bool dontDestroyOnLoad = true;

    // The registered object, else the first object of type T in the loaded
    // scenes, else a new node named after T carrying a new T.
    static T* Instance() {
        if (T* t = instance.Get())
            return t;
        engine::Engine* e = engine::Engine::Current();
        if (e == nullptr) {
            base::log::Error("{}::Instance(): no engine is running; create an engine first",
                             TypeName_());
            return nullptr;
        }
        T* found = e->FindObjectOfType<T>();
        if (found == nullptr) {
            engine::NodeId node = e->CreateNode(TypeName_());
            found = e->AddBehaviour<T>(node);  // its Awake registers it
            if (found == nullptr)
                return nullptr;
        }
        instance = engine::Ref<T>(found);
        if (found->dontDestroyOnLoad)
            e->DontDestroyOnLoad(found->node());
        return found;
    }

    static bool IsInstanceExisting() { return instanceExisting; }

    std::unique_ptr<engine::Behaviour> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
    const char* TypeName() const override { return typeid(T).name(); }

  protected:
    void Awake() override {
        T* self = static_cast<T*>(this);
        T* registered = instance.Get();
        // Instance() may have registered this object before it woke.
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

  private:
    static std::string TypeName_() { return detail::ShortTypeName(typeid(T).name()); }
};

}  // namespace core
