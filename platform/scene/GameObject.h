#pragma once
// GameObject: a named node of the scene with a Transform and components. Created by
// Scene::CreateObject or by instantiating a prefab; destroyed with Destroy(). Frame thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    int Layer() const { return _layer; }
    void SetLayer(int layer) {
        if (layer != _layer) ++s_layerChanges;
        _layer = layer;
    }
    // How many times any object's layer has changed, process-wide: caches of layers (the sight-ray
    // scene's) re-read them only when this moved. Frame thread only.
    static std::uint64_t LayerChanges() { return s_layerChanges; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    // Activates or deactivates the object and its sub-tree (OnEnable/OnDisable, coroutines stop).
    void SetActive(bool active);

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene& scene() const { return *_scene; }

    // Creates a component (Awake/OnEnable at once when the object is active, unless the scene is
    // constructing a prefab, in which case they run when construction ends).
    template <class T, class... A> T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }

    template <class T> T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
    }
    // Depth-first over this object and its descendants (own object first); inactive objects are
    // skipped unless includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        WalkDepthFirst(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        WalkDepthFirst(includeInactive, [&](const GameObject& go) {
            go.GetComponents<T>(out);
            return true;
        });
        return out;
    }
    // This object first, then each ancestor.
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->Parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInParent() const {
        std::vector<T*> out;
        for (const Transform* t = &_transform; t; t = t->Parent())
            t->gameObject().GetComponents<T>(out);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Visits this object and its descendants depth-first; fn returns false to stop.
    template <class F> bool WalkDepthFirst(bool includeInactive, F&& fn) const {
        if (!includeInactive && !ActiveInHierarchy()) return true;
        if (!fn(*this)) return false;
        for (Transform* child : _transform.Children())
            if (!child->gameObject().WalkDepthFirst(includeInactive, fn)) return false;
        return true;
    }

private:
    friend class Scene;
    GameObject(Scene& scene, std::string name);
    void Attach(std::unique_ptr<Component> component);

    Scene* _scene;
    std::size_t _objectIndex = 0; // position in the scene's object list
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    static inline std::uint64_t s_layerChanges = 0;
    bool _activeSelf = true;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
};

// ---- inline forwards of Component ----
inline Transform& Component::transform() const {
    return _owner->transform();
}
inline const std::string& Component::name() const {
    return _owner->Name();
}
inline bool Component::CompareTag(std::string_view tag) const {
    return _owner->CompareTag(tag);
}
inline bool detail::ListedMemberLive(const Component& c) {
    return !c.IsDestroying(); // set on every component below a destroyed object too
}
template <class T> T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return _owner->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const {
    return _owner->GetComponentInParent<T>();
}

template <class T> const ReferenceType& ReferenceTypeOf() {
    static const ReferenceType type{
        typeid(T).name(),
        +[](GameObject& go) -> Object* {
            if constexpr (std::is_same_v<T, GameObject>)
                return &go;
            else if constexpr (std::is_same_v<T, Transform>)
                return &go.transform();
            else
                return go.GetComponent<T>();
        },
        +[](Object* candidate) -> Object* { return dynamic_cast<T*>(candidate); }};
    return type;
}

} // namespace engine
