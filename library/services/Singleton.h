#pragma once
// Singleton<T>: base of the scene-wide services (one instance per scene, reached from anywhere on the
// frame thread through T::Instance()). T is the derived component class itself.
//
// - Each scene keeps its own registered instance of T (Scene::RegisterInstance): two scenes alive in
//   one process never share one.
// - The registered instance reads as absent once it, its object or an ancestor is being destroyed
//   (from the Destroy() call on, as in scene searches); the next Instance() call then searches again.
// - The creation handler (Awake) registers this component when its scene has none registered; a
//   second instance is neither registered nor destroyed. Derived classes that override Awake call
//   Singleton<T>::Awake() first when they want to be registered at creation.
// - OnDestroySpecific() runs when the component is destroyed.
#include <cstddef>
#include <string>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/core/TypeName.h"
#include "platform/scene/Scene.h"

template <class T> class Singleton : public engine::Component {
public:
    // The instance of T in the scene whose frame is running (engine::Scene::Current()); null when
    // there is no such scene or it holds none.
    static T* Instance() {
        engine::Scene* scene = engine::Scene::Current();
        return scene ? InstanceIn(*scene) : nullptr;
    }
    // The instance of T in `scene`: the registered one, else the first active one a search finds
    // (registered from then on), else null. A search that finds several logs a warning naming T.
    static T* InstanceIn(engine::Scene& scene) {
        if (T* registered = Registered(scene)) return registered;
        const auto all = scene.FindObjectsOfType<T>();
        T* first = all.empty() ? nullptr : all.front();
        scene.RegisterInstance(Key(), first);
        if (all.size() > 1)
            engine::Log::Warning("There is more than one manager of this type in this scene : " +
                                 ShortName());
        return first;
    }

    // Activates or deactivates the object of Instance() (nothing when there is none).
    static void SetActive(bool active) {
        if (T* instance = Instance()) instance->gameObject().SetActive(active);
    }

protected:
    // Creation handler: registers this instance unless its scene has one registered already.
    void Awake() override {
        if (!Registered(scene())) scene().RegisterInstance(Key(), this);
    }
    // Quit handler: nothing in the base.
    void OnApplicationQuit() override {}
    void OnDestroy() override { OnDestroySpecific(); }
    virtual void OnDestroySpecific() {}

private:
    static std::size_t Key() {
        static const std::size_t key = engine::Scene::NewInstanceKey();
        return key;
    }
    static T* Registered(const engine::Scene& scene) {
        engine::Component* c = scene.RegisteredInstance(Key());
        return static_cast<T*>(c); // null too once it or anything above it is being destroyed
    }
    // The class name without namespaces or template arguments, e.g. "GameManager".
    static const std::string& ShortName() {
        static const std::string name = engine::ShortTypeName(typeid(T));
        return name;
    }
};
