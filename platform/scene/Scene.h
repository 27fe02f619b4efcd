#pragma once
// Scene: owns every GameObject (and through them every component), runs the lifecycle and the frame
// phases, holds per-scene services (physics world, tween manager, ...). Frame thread only.
//
// Frame phases, called in this order by the frame loop (platform/app/FrameLoop.h lists what each
// phase does and what a callback may change in it):
//   RunStarts() -> [RunFixedStep() x 0..n] -> RunUpdate() -> RunCoroutines() -> RunHooks(Tweens)
//   -> RunLateUpdate() -> RunHooks(Render) -> RunEndOfFrame()
// Structural changes are deferred: components created during a frame join the update walk at the
// next frame's RunStarts(); Destroy() marks its target (an object with its whole sub-tree) at once, so
// it reads as absent from that call on, and takes it apart in RunEndOfFrame().
#include <array>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/Coroutine.h"
#include "platform/scene/GameObject.h"

namespace engine {

// Points of the frame where engine systems plug in (see the order above).
enum class FramePhase {
    BeforeFixedStep, // each physics step, before components' FixedUpdate
    FixedStep,       // each physics step, after FixedUpdate: the simulation and its callbacks
    AfterUpdate,     // after Update, before coroutines
    Tweens,          // after coroutines
    AfterLateUpdate, // after LateUpdate (camera-dependent work, cone meshes)
    Render,          // drawing
    Count
};

// Base of per-scene services (physics world, navigation mesh, tween manager, ...). Whoever builds a
// scene creates the services it needs with Scene::AddService<T>() before anything uses them; code
// asks for a required one with Service<T>() and for an optional one with FindService<T>(). A service
// is constructed as T(Scene&) and destroyed after every object, the last added first.
class SceneService {
public:
    virtual ~SceneService() = default;
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- objects ----
    // Creates an active object at the root (or under parent, keeping local identity placement).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Destroys an object (and its sub-tree) or a component: absent to every handle, owner-bound
    // callback, search and list from this call on; OnDisable, OnDestroy and removal at the end of the
    // frame. Anything put under a destroyed object before then goes with it; an object moved out from
    // under it stays destroyed.
    void Destroy(Object* target);
    // Same, after `delaySeconds` of scaled time.
    void Destroy(Object* target, float delaySeconds);
    const std::vector<Transform*>& Roots() const { return _roots; }
    std::size_t ObjectCount() const { return _objects.size(); }

    // ---- search (active objects only unless includeInactive) ----
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : _allComponents)
            if (auto* t = dynamic_cast<T*>(c); t && Visible(*c, includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : _allComponents)
            if (auto* t = dynamic_cast<T*>(c); t && Visible(*c, includeInactive)) out.push_back(t);
        return out;
    }
    // The active, enabled components listed as T (see Component::ListInScene), in creation order: what
    // per-frame systems read instead of scanning with FindObjectsOfType.
    template <class T> ListedRange<T> Listed() const {
        return ListedRange<T>(&_componentLists[static_cast<std::size_t>(detail::ComponentListId<T>())]);
    }
    // Object by name ("A/B" = path from a root) among active objects, or null.
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // How many times an object of this scene was given another parent: caches of the hierarchy's
    // shape (UI layout) compare it to know when to rebuild.
    std::uint64_t ParentChanges() const { return _parentChanges; }
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

    // ---- construction batches (prefab instantiation, scene loading) ----
    // While a batch is open, Awake/OnEnable of new components wait; EndConstruction runs them over
    // the new objects depth-first (stable-sorted by execution order).
    void BeginConstruction();
    void EndConstruction();

    // ---- frame phases ----
    void RunStarts();
    void RunFixedStep();
    void RunUpdate();
    void RunCoroutines();
    void RunLateUpdate();
    void RunEndOfFrame();
    void RunHooks(FramePhase phase);
    // Lifecycle notifications to every active component.
    void NotifyPause(bool paused);
    void NotifyFocus(bool focused);
    void NotifyQuit();

    // ---- hooks and services ----
    using HookId = std::uint64_t;
    HookId AddHook(FramePhase phase, std::function<void()> fn, int order = 0);
    void RemoveHook(HookId id);
    // Creates the service T as T(*this) and returns it; the scene must not hold a T yet (asserted;
    // without assertions the error is logged and the existing one returned).
    template <class T> T& AddService(std::source_location where = std::source_location::current()) {
        if (T* existing = FindService<T>()) {
            ReportServiceProblem(typeid(T), true, where);
            return *existing;
        }
        return Emplace<T>();
    }
    // The required service T, which the scene's builder added. A missing one is a programmer error
    // (asserted, naming the service and how to add it); without assertions it is logged and created
    // then, so a player's game goes on.
    template <class T> T& Service(std::source_location where = std::source_location::current()) {
        if (T* found = FindService<T>()) return *found;
        ReportServiceProblem(typeid(T), false, where);
        return Emplace<T>();
    }
    // The optional service T, or null when the scene has none.
    template <class T> T* FindService() const {
        auto it = _services.find(typeid(T));
        return it == _services.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // ---- registered instances: one component per key in each scene, for the scene-wide services
    // reached by type (Singleton). A key comes from NewInstanceKey() and means the same in every scene.
    static std::size_t NewInstanceKey();
    // The component registered under `key` in this scene, or null (none, or destroyed since).
    Component* RegisteredInstance(std::size_t key) const {
        return key < _instances.size() ? _instances[key].Get() : nullptr;
    }
    // Registers `instance` under `key` (null clears the entry).
    void RegisterInstance(std::size_t key, Component* instance);

    // ---- coroutines (used by Component) ----
    CoroutineId StartCoroutine(Component& owner, Coroutine routine);
    void StopCoroutine(CoroutineId id);
    void StopCoroutines(const Component& owner);
    std::size_t RunningCoroutineCount() const;

    // The scene whose frame is running (set by the frame loop; tests may set it). May be null.
    static Scene* Current() { return s_current; }
    static void SetCurrent(Scene* scene) { s_current = scene; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    struct CoroutineSlot;
    struct Hook {
        HookId id;
        int order;
        std::function<void()> fn;
    };
    struct DelayedDestroy {
        ObjectId target;
        float time;
    };

    template <class T> T& Emplace() {
        auto service = std::make_unique<T>(*this);
        T& ref = *service;
        _services.emplace(typeid(T), std::move(service));
        _serviceOrder.push_back(typeid(T));
        return ref;
    }
    // A service added twice (`duplicate`) or asked for and missing: stops the program when assertions
    // are compiled in, else logs an error naming the fix.
    static void ReportServiceProblem(const std::type_info& type, bool duplicate,
                                     const std::source_location& where);
    static bool Visible(const Component& c, bool includeInactive);
    void OnComponentAttached(Component& c);
    void OnObjectActivationChanged(GameObject& go, bool wasActive);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void QueueStart(Component& c);
    static bool CreatedBefore(const Component* a, const Component* b);
    void JoinLists(Component& c);
    void LeaveLists(Component& c);
    static void MarkDestroyingTree(GameObject& go);
    void OnParentChanged(GameObject& go);
    static void DeliverOnDestroy(Component& c);
    void DestroyNow(GameObject& go);
    void DestroyComponentNow(Component& c);
    void FinishDestroyedObject(GameObject& go);
    void ProcessDestroyQueue();
    void DetachFromLivingParents(const std::vector<Object*>& processed);
    void BuryObject(GameObject& go);
    void CompactLists();
    bool ResumeIfReady(CoroutineSlot& slot, bool endOfFrame);
    void KillCoroutine(CoroutineSlot& slot);
    template <class F> void ForEachUpdatable(F&& fn);

    std::vector<std::unique_ptr<GameObject>> _objects; // each knows its index (swap-remove)
    // Destroyed objects and components stay allocated until the lists are compacted, so the lists
    // can skip them cheaply; compaction runs once enough have died (cost proportional to deaths).
    std::vector<std::unique_ptr<GameObject>> _deadObjects;
    std::vector<std::unique_ptr<Component>> _deadComponents;
    std::size_t _deadCount = 0;
    std::vector<Transform*> _roots;
    std::vector<Component*> _allComponents; // creation order; nulls compacted at end of frame
    std::array<detail::ComponentListData, detail::MaxComponentLists> _componentLists;
    std::vector<Component*> _behaviours; // update walk, sorted by (execution order, creation)
    std::vector<Component*> _pendingBehaviours;
    std::vector<Component*> _startQueue;
    std::vector<Component*> _pendingAwake; // during construction batches
    std::vector<Object*> _destroyQueue;
    std::vector<DelayedDestroy> _delayedDestroys;
    std::vector<std::unique_ptr<CoroutineSlot>> _coroutines;
    std::vector<Hook> _hooks[static_cast<int>(FramePhase::Count)];
    std::unordered_map<std::type_index, std::unique_ptr<SceneService>> _services;
    std::vector<std::type_index> _serviceOrder;
    std::vector<Handle<Component>> _instances; // by instance key
    std::uint64_t _nextSequence = 1;
    CoroutineId _nextCoroutineId = 1;
    HookId _nextHookId = 1;
    int _constructionDepth = 0;
    std::uint64_t _parentChanges = 0;
    bool _tearingDown = false;
    static inline Scene* s_current = nullptr;
};

// Shortcuts through the owning scene.
void Destroy(Object* target); // via the target's scene
void Destroy(Object* target, float delaySeconds);
inline Scene& Component::scene() const {
    return _owner->scene();
}

} // namespace engine
