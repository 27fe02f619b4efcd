#pragma once
// Component: a behaviour on a GameObject. The scene owns components; create them with
// GameObject::AddComponent<T>() and remove them with Destroy(). Frame thread only.
//
// Lifecycle (called by the scene, never by user code):
// - Awake: once, when created on an active object, or when its object first becomes active.
// - OnEnable / OnDisable: whenever it becomes active-and-enabled / stops being so (after Awake).
// - Start: once, before its first Update (at the start of the next frame at the latest).
// - FixedUpdate every physics step, Update every frame, LateUpdate after the frame's updates,
//   coroutines and tweens; only while active and enabled and after Start.
// - OnDestroy: at the end of the frame in which it or its object was destroyed (only if Awake ran).
//   From the Destroy() call on it, its object and everything below read as absent, so handles to them
//   are null in OnDisable/OnDestroy too: clean up through what the component holds itself.
// - OnApplicationPause/Focus/Quit: lifecycle notifications of the app, to active components.
// - Collision/trigger callbacks: called by physics right after the step that saw the contact; the
//   Collision data is valid only during the call.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/ComponentList.h"
#include "platform/scene/Coroutine.h"
#include "platform/scene/Fields.h"
#include "platform/scene/Object.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;
class Rigidbody;

// One contact of a collision, in world space.
struct ContactPoint {
    Vector3 point{0};
    Vector3 normal{0}; // points from the other collider towards this one
    float separation = 0;
};

// What a contact callback receives about the other party (valid during the call only).
struct Collision {
    Collider* collider = nullptr;     // the other collider
    Rigidbody* rigidbody = nullptr;   // the other collider's attached body, or null
    GameObject* gameObject = nullptr; // the other body's object, or the other collider's own object
    Vector3 impulse{0};               // total impulse of this contact over the step (N·s)
    Vector3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;
    Transform* transform() const;
};

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *_owner; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Type name used by assets and the debug overlay (the registered name, else the C++ name).
    virtual std::string_view TypeName() const;
    // Lower runs earlier (Awake during loads, Start, updates). Default 0.
    virtual int ExecutionOrder() const { return 0; }
    // Designer-set fields (see Fields.h).
    virtual void VisitFields(FieldVisitor&) {}

    // ---- coroutines ----
    CoroutineId StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();

    // ---- component search, forwarded to the object ----
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // ---- lifecycle hooks ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

protected:
    Component() = default;
    // Puts components of this type in the scene's list of Base (Scene::Listed<Base>()) while they are
    // active and enabled. Called from the constructor of a base type that systems look up every frame.
    template <class Base> void ListInScene() { _lists |= 1u << detail::ComponentListId<Base>(); }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _owner = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _onEnabled = false; // OnEnable delivered and OnDisable not yet
    bool _queuedForStart = false;
    bool _destroyDelivered = false; // OnDestroy called
    int _order = 0;
    std::uint64_t _sequence = 0; // creation order, ties in execution order
    std::uint32_t _lists = 0;    // bit i: belongs in the scene's component list i while enabled
};

} // namespace engine
