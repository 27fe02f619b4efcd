/*
 * Keeps an object's active flag, its component list and each component's enabled flag, and passes
 * changes to the scene, which runs the lifecycle callbacks. Both flags count: a component is live
 * when it is enabled and every object from its own up to the root is active. Coroutine calls go to
 * the scene too, which holds the running routines.
 */
#include "platform/scene/GameObject.h"

#include "platform/core/Log.h"
#include "platform/core/TypeName.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name)
    : _scene(&scene), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() {
    // Components go before the transform (they may read it in their destructors).
    _components.clear();
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = &_transform; t; t = t->Parent())
        if (!t->gameObject()._activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    // Read before the flag changes: the scene compares it with the state afterwards and does
    // nothing when an inactive ancestor keeps both false.
    const bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    _scene->OnObjectActivationChanged(*this, wasActive);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The owner must be set before OnComponentAttached, because that call may run Awake and
    // OnEnable at once.
    c._owner = this;
    _components.push_back(std::move(component));
    _scene->OnComponentAttached(c);
}

// ---- Component ----

Component::~Component() = default;

bool Component::IsActiveAndEnabled() const {
    return _enabled && _owner->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // On an inactive object the flag is only stored; ActivateComponent reads it when the object
    // wakes.
    if (!_awoken || IsDestroying() || !_owner->ActiveInHierarchy()) return;
    if (enabled)
        _owner->scene().ActivateComponent(*this);
    else
        _owner->scene().DeactivateComponent(*this);
}

std::string_view Component::TypeName() const {
    if (const auto* info = ComponentRegistry::Find(std::type_index(typeid(*this)))) return info->name;
    // Unregistered types (tests, internal helpers): the demangled C++ name, cached per type.
    static thread_local std::unordered_map<std::type_index, std::string> cache;
    // Only the first call per type and thread inserts, so later calls skip the demangling.
    auto [it, inserted] = cache.try_emplace(std::type_index(typeid(*this)));
    if (inserted) {
        it->second = DemangledTypeName(typeid(*this));
    }
    return it->second;
}

CoroutineId Component::StartCoroutine(Coroutine routine) {
    if (!_owner->ActiveInHierarchy() || IsDestroying()) {
        Log::Error("Coroutine couldn't be started because the game object '" + _owner->Name() +
                   "' is inactive!");
        return 0;
    }
    return _owner->scene().StartCoroutine(*this, std::move(routine));
}

void Component::StopCoroutine(CoroutineId id) {
    _owner->scene().StopCoroutine(id);
}
void Component::StopAllCoroutines() {
    _owner->scene().StopCoroutines(*this);
}

Transform* Collision::transform() const {
    return gameObject ? &gameObject->transform() : nullptr;
}

} // namespace engine
