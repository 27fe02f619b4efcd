#pragma once
// Singleton<T>: base of the scene-wide services (one instance per scene, reached from anywhere on the
// frame thread through T::Instance()). T is the derived component class itself.
//
// - The registered instance is a generational handle: once its object is destroyed it reads as
//   absent and the next Instance() call searches the scene again.
// - The creation handler (Awake) registers this component when none is registered; a second instance
//   is neither registered nor destroyed. Derived classes that override Awake call Singleton<T>::Awake()
//   first when they want to be registered at creation.
// - OnDestroySpecific() runs when the component is destroyed.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

namespace services_detail {
// The class name without namespaces or template arguments, e.g. "GameManager".
template <class T> const std::string& ShortTypeName() {
    static const std::string name = [] {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        std::string full = status == 0 && demangled ? demangled.get() : typeid(T).name();
        if (const auto lt = full.find('<'); lt != std::string::npos) full.resize(lt);
        if (const auto colon = full.rfind("::"); colon != std::string::npos) full = full.substr(colon + 2);
        return full;
    }();
    return name;
}
} // namespace services_detail

template <class T> class Singleton : public engine::Component {
public:
    // The scene's instance of T, or null when the loaded scene holds none. Searches the scene whose
    // frame is running (engine::Scene::Current()) when none is registered.
    static T* Instance() {
        if (T* registered = _instance.Get(); registered && !registered->IsDestroying()) return registered;
        engine::Scene* scene = engine::Scene::Current();
        if (!scene) return nullptr;
        const auto all = scene->FindObjectsOfType<T>();
        _instance = all.empty() ? engine::Handle<T>() : engine::Handle<T>(all.front());
        if (all.size() > 1)
            engine::Log::Warning("There is more than one manager of this type in this scene : " +
                                 services_detail::ShortTypeName<T>());
        return _instance.Get();
    }

    // Activates or deactivates the object of Instance() (nothing when there is none).
    static void SetActive(bool active) {
        if (T* instance = Instance()) instance->gameObject().SetActive(active);
    }

protected:
    // Creation handler: registers this instance unless one is registered already.
    void Awake() override {
        if (!_instance) _instance = engine::Handle<T>(static_cast<T*>(this));
    }
    // Quit handler: nothing in the base.
    void OnApplicationQuit() override {}
    void OnDestroy() override { OnDestroySpecific(); }
    virtual void OnDestroySpecific() {}

private:
    static inline engine::Handle<T> _instance;
};
