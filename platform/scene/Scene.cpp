/*
 * Runs the life of a scene's objects and components, from creation through the frame phases to
 * destruction. Once its object is active, a component is woken, enabled and queued for Start;
 * RunStarts also merges newcomers into the sorted _behaviours list that the update passes read.
 * Destroy only marks and queues its target, so pointers stay usable until ProcessDestroyQueue
 * delivers OnDestroy and moves it to a graveyard, which CompactLists frees. Coroutines and hooks
 * are likewise flagged first and removed later, since callbacks may change these lists while they
 * are being walked.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeName.h"

namespace engine {

// One started routine, held by its outermost handle. Slots are stored by pointer, so a reference
// stays good when a routine starts another and _coroutines grows.
struct Scene::CoroutineSlot {
    CoroutineId id;
    Component* owner;
    Coroutine::Handle handle;
    bool stopped = false; // frame destroyed at the next safe point
};

Scene::Scene() = default;

Scene::~Scene() {
    _tearingDown = true;
    if (s_current == this) s_current = nullptr;
    for (Transform* root : std::vector<Transform*>(_roots))
        Destroy(&root->gameObject());
    _delayedDestroys.clear();
    ProcessDestroyQueue();
    CompactLists();
    // Services outlive the objects, whose OnDestroy may still use them, and go in the reverse of
    // _serviceOrder.
    for (auto it = _serviceOrder.rbegin(); it != _serviceOrder.rend(); ++it)
        _services.erase(*it);
}

// ---------------------------------------------------------------- objects

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    _objects.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject& go = *_objects.back();
    go._objectIndex = _objects.size() - 1;
    if (parent) {
        go._transform._parent = parent;
        parent->_children.push_back(&go._transform);
        if (parent->gameObject().IsDestroying()) MarkDestroyingTree(go); // goes with its parent
    } else {
        _roots.push_back(&go._transform);
    }
    return go;
}

// A transform cannot go alone, so it stands for its object. Marking happens at once, but only the
// target itself is queued: DestroyNow reaches the objects below it by walking the tree.
void Scene::Destroy(Object* target) {
    if (auto* t = dynamic_cast<Transform*>(target)) target = &t->gameObject();
    if (!target || target->_destroying) return; // already, or under an object being destroyed
    if (auto* go = dynamic_cast<GameObject*>(target))
        MarkDestroyingTree(*go);
    else
        target->MarkDestroying();
    _destroyQueue.push_back(target);
}

// The whole sub-tree reads as absent from now on (handles, callbacks, searches, lists), though it is
// taken apart only at the end of the frame. One walk here keeps every later read O(1).
void Scene::MarkDestroyingTree(GameObject& go) {
    go.WalkDepthFirst(true, [](const GameObject& o) {
        auto& object = const_cast<GameObject&>(o);
        object.MarkDestroying();
        object._transform.MarkDestroying();
        for (auto& c : object._components)
            c->MarkDestroying();
        return true;
    });
}

// Keeps the marks in step with the new parent. A living object moved under a dying parent is
// marked but not queued, since the parent's walk will take it. A marked object moved to a living
// parent or to the root still dies, so it is queued itself. It may then be in the queue twice,
// which the later steps allow for through _dead and _destroyDelivered.
void Scene::OnParentChanged(GameObject& go) {
    Transform* parent = go._transform._parent;
    const bool parentDestroying = parent && parent->gameObject().IsDestroying();
    if (parentDestroying && !go.IsDestroying())
        MarkDestroyingTree(go);
    else if (!parentDestroying && go.IsDestroying())
        _destroyQueue.push_back(&go); // marked with its old parent, which no longer takes it along
}

void Scene::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (delaySeconds <= 0) return Destroy(target);
    // Holds the id, not the pointer, as the target may be gone by then. A delay of 2 asked for at
    // time 10 falls due at the end of the first frame whose time is 12 or more.
    _delayedDestroys.push_back({target->Id(), Time::Now() + delaySeconds});
}

void Destroy(Object* target) {
    if (!target) return;
    if (auto* c = dynamic_cast<Component*>(target)) return c->scene().Destroy(c);
    if (auto* go = dynamic_cast<GameObject*>(target)) return go->scene().Destroy(go);
    if (auto* t = dynamic_cast<Transform*>(target)) return t->gameObject().scene().Destroy(&t->gameObject());
}

void Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (auto* c = dynamic_cast<Component*>(target)) return c->scene().Destroy(c, delaySeconds);
    if (auto* go = dynamic_cast<GameObject*>(target)) return go->scene().Destroy(go, delaySeconds);
}

// ---------------------------------------------------------------- search

bool Scene::Visible(const Component& c, bool includeInactive) {
    if (c.IsDestroying()) return false;
    return includeInactive || c._owner->ActiveInHierarchy();
}

// With a slash, the first part must name a root and the rest is searched below it: for
// "Canvas/Panel/Title" the root "Canvas" is asked for "Panel/Title". Roots may share a name, so
// the next one is tried when the first has no live match. Without a slash, the first active object
// of that name wins, depth-first from the first root.
GameObject* Scene::Find(std::string_view nameOrPath) const {
    if (const auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
        const std::string_view rootName = nameOrPath.substr(0, slash);
        for (Transform* root : _roots)
            if (root->gameObject().Name() == rootName)
                if (Transform* t = root->Find(nameOrPath.substr(slash + 1));
                    t && t->gameObject().ActiveInHierarchy() && !t->gameObject().IsDestroying())
                    return &t->gameObject();
        return nullptr;
    }
    GameObject* found = nullptr;
    for (Transform* root : _roots) {
        root->gameObject().WalkDepthFirst(false, [&](const GameObject& go) {
            if (go.Name() == nameOrPath && !go.IsDestroying()) found = const_cast<GameObject*>(&go);
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (Transform* root : _roots)
        root->gameObject().WalkDepthFirst(false, [&](const GameObject& go) {
            if (go.CompareTag(tag) && !go.IsDestroying()) out.push_back(const_cast<GameObject*>(&go));
            return true;
        });
    return out;
}

// ---------------------------------------------------------------- lifecycle

void Scene::OnComponentAttached(Component& c) {
    // Sequence numbers rise with creation and break ties between equal orders. ExecutionOrder() is
    // read here and kept, so a changing result cannot upset lists already sorted by it.
    c._sequence = _nextSequence++;
    c._order = c.ExecutionOrder();
    _allComponents.push_back(&c);
    // Parked until RunStarts merges it, so an update pass that adds components does not have
    // _behaviours move under it.
    _pendingBehaviours.push_back(&c);
    if (c._owner->IsDestroying()) c.MarkDestroying(); // never wakes
    if (!c._owner->ActiveInHierarchy()) return;
    if (_constructionDepth > 0)
        _pendingAwake.push_back(&c);
    else
        ActivateComponent(c);
}

void Scene::ActivateComponent(Component& c) {
    if (c.IsDestroying()) return;
    if (!c._awoken) {
        c._awoken = true;
        c.Awake();
    }
    // Awake may have disabled or destroyed the component or deactivated its object, so everything
    // is checked again. _onEnabled makes a repeated call harmless.
    if (c._enabled && !c._onEnabled && c._owner->ActiveInHierarchy() && !c.IsDestroying()) {
        c._onEnabled = true;
        // Lists are joined before OnEnable, so code it calls already finds the component in them.
        JoinLists(c);
        c.OnEnable();
        QueueStart(c);
    }
}

void Scene::DeactivateComponent(Component& c) {
    if (!c._onEnabled) return;
    c._onEnabled = false;
    LeaveLists(c);
    c.OnDisable();
}

bool Scene::CreatedBefore(const Component* a, const Component* b) {
    return a->_sequence < b->_sequence;
}

void Scene::JoinLists(Component& c) {
    // Each set bit of _lists names one list, and bits &= bits - 1 drops the lowest: 0b1010 visits
    // lists 1 and 3.
    for (std::uint32_t bits = c._lists; bits; bits &= bits - 1) {
        auto& list = _componentLists[static_cast<std::size_t>(std::countr_zero(bits))];
        // Mostly the newest component: appended; one enabled again goes back to its creation place.
        auto& m = list.members;
        m.insert(std::upper_bound(m.begin(), m.end(), &c, CreatedBefore), &c);
        ++list.changes;
    }
}

void Scene::LeaveLists(Component& c) {
    for (std::uint32_t bits = c._lists; bits; bits &= bits - 1) {
        auto& list = _componentLists[static_cast<std::size_t>(std::countr_zero(bits))];
        auto& m = list.members;
        const auto it = std::lower_bound(m.begin(), m.end(), &c, CreatedBefore);
        SR_ASSERT(it != m.end() && *it == &c, "an enabled component was missing from its scene list");
        m.erase(it);
        ++list.changes;
    }
}

void Scene::QueueStart(Component& c) {
    // Start runs once per component, and one switched off and on again before RunStarts must not
    // be queued twice.
    if (c._started || c._queuedForStart) return;
    c._queuedForStart = true;
    _startQueue.push_back(&c);
}

// If an ancestor is inactive, both states are false and nothing below has changed. Otherwise the
// affected objects are gathered before any callback runs, since a callback may alter the tree.
void Scene::OnObjectActivationChanged(GameObject& go, bool wasActive) {
    const bool nowActive = go.ActiveInHierarchy();
    if (nowActive == wasActive) return;
    // Every object below whose own flags are all set changes with it.
    std::vector<GameObject*> affected;
    go.WalkDepthFirst(true, [&](const GameObject& o) {
        if (&o != &go && !o.ActiveSelf()) return true; // its sub-tree stays inactive
        affected.push_back(const_cast<GameObject*>(&o));
        return true;
    });
    // WalkDepthFirst does not prune by activeSelf, so drop descendants of inactive objects (between
    // them and `go`: what lies above `go`, e.g. an inactive new parent, is the change itself).
    std::erase_if(affected, [&](GameObject* o) {
        if (o == &go) return false;
        // With go > A > B and A switched off, the walk above skipped A but still collected B;
        // going up from B meets A, so B is dropped.
        for (Transform* t = o->transform().Parent(); t && &t->gameObject() != &go; t = t->Parent())
            if (!t->gameObject().ActiveSelf()) return true;
        return false;
    });
    for (GameObject* o : affected) {
        for (std::size_t i = 0; i < o->_components.size(); ++i) {
            Component& c = *o->_components[i];
            if (nowActive) {
                if (_constructionDepth > 0 && !c._awoken)
                    _pendingAwake.push_back(&c);
                else
                    ActivateComponent(c);
            } else {
                // Deactivating the object ends its routines, whereas SetEnabled(false) calls
                // DeactivateComponent alone and leaves them running.
                StopCoroutines(c);
                DeactivateComponent(c);
            }
        }
    }
}

void Scene::BeginConstruction() {
    ++_constructionDepth;
}

void Scene::EndConstruction() {
    // Constructions nest: going from 2 to 1 waits for the outer one, and 1 to 0 runs the pending
    // wake-ups. A call without a matching begin does nothing.
    if (_constructionDepth == 0 || --_constructionDepth > 0) return;
    std::vector<Component*> pending;
    // Swapped out first, because an Awake may begin another construction that fills _pendingAwake
    // again. The stable sort keeps the listed order among equal _order values, and a component
    // listed twice is still woken once.
    pending.swap(_pendingAwake);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Component* a, const Component* b) { return a->_order < b->_order; });
    for (Component* c : pending)
        if (c->_owner->ActiveInHierarchy()) ActivateComponent(*c);
}

// ---------------------------------------------------------------- frame phases

void Scene::RunStarts() {
    // _behaviours stays sorted by order, then creation, so only the newcomers are sorted before
    // the merge. With (0,1), (0,3), (10,2) as order and sequence, a new (5,4) lands just before
    // (10,2).
    if (!_pendingBehaviours.empty()) {
        auto byOrder = [](const Component* a, const Component* b) {
            return a->_order != b->_order ? a->_order < b->_order : a->_sequence < b->_sequence;
        };
        std::sort(_pendingBehaviours.begin(), _pendingBehaviours.end(), byOrder);
        const auto middle = static_cast<std::ptrdiff_t>(_behaviours.size());
        _behaviours.insert(_behaviours.end(), _pendingBehaviours.begin(), _pendingBehaviours.end());
        std::inplace_merge(_behaviours.begin(), _behaviours.begin() + middle, _behaviours.end(), byOrder);
        _pendingBehaviours.clear();
    }
    // Start may create components that need Start too; bounded so a runaway chain cannot hang a frame.
    for (int round = 0; round < 16 && !_startQueue.empty(); ++round) {
        std::vector<Component*> queue;
        queue.swap(_startQueue);
        std::stable_sort(queue.begin(), queue.end(),
                         [](const Component* a, const Component* b) { return a->_order < b->_order; });
        for (Component* c : queue) {
            // Cleared even when Start is then skipped, so a component disabled in the meantime is
            // queued again by its next activation.
            c->_queuedForStart = false;
            if (c->_started || !c->_onEnabled || c->IsDestroying()) continue;
            c->_started = true;
            c->Start();
        }
    }
}

template <class F> void Scene::ForEachUpdatable(F&& fn) {
    // The flags are tested at the moment of the call, so a component disabled or destroyed by an
    // earlier one in the same pass is skipped.
    const std::size_t count = _behaviours.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = _behaviours[i];
        if (c->_onEnabled && c->_started && !c->IsDestroying()) fn(*c);
    }
}

void Scene::RunFixedStep() {
    RunHooks(FramePhase::BeforeFixedStep);
    ForEachUpdatable([](Component& c) { c.FixedUpdate(); });
    RunHooks(FramePhase::FixedStep);
}

void Scene::RunUpdate() {
    ForEachUpdatable([](Component& c) { c.Update(); });
    RunHooks(FramePhase::AfterUpdate);
}

void Scene::RunLateUpdate() {
    ForEachUpdatable([](Component& c) { c.LateUpdate(); });
    RunHooks(FramePhase::AfterLateUpdate);
}

void Scene::RunEndOfFrame() {
    const std::size_t count = _coroutines.size();
    for (std::size_t i = 0; i < count; ++i)
        ResumeIfReady(*_coroutines[i], true);
    if (!_delayedDestroys.empty()) {
        const float now = Time::Now();
        std::vector<DelayedDestroy> due;
        std::erase_if(_delayedDestroys, [&](const DelayedDestroy& d) {
            if (d.time > now) return false;
            due.push_back(d);
            return true;
        });
        for (const auto& d : due)
            Destroy(detail::ResolveObject(d.target));
    }
    // Comes after the end-of-frame routines and the timed destroys, as both may add to the queue.
    ProcessDestroyQueue();
}

// Reaches disabled components too, as long as they have been awoken and their object is active.
// The size is read on each turn because a callback may add components.
void Scene::NotifyPause(bool paused) {
    for (std::size_t i = 0; i < _allComponents.size(); ++i)
        if (Component* c = _allComponents[i]; c->_awoken && Visible(*c, false)) c->OnApplicationPause(paused);
}

void Scene::NotifyFocus(bool focused) {
    for (std::size_t i = 0; i < _allComponents.size(); ++i)
        if (Component* c = _allComponents[i]; c->_awoken && Visible(*c, false))
            c->OnApplicationFocus(focused);
}

void Scene::NotifyQuit() {
    for (std::size_t i = 0; i < _allComponents.size(); ++i)
        if (Component* c = _allComponents[i]; c->_awoken && Visible(*c, false)) c->OnApplicationQuit();
}

// ---------------------------------------------------------------- services and instances

void Scene::ReportServiceProblem(const std::type_info& type, bool duplicate,
                                 const std::source_location& where) {
    const std::string name = ShortTypeName(type);
    const std::string message =
        duplicate
            ? "The scene has a " + name + " service already: add each service once, where the scene is built"
            : "The scene has no " + name +
                  " service: add it where the scene is built, before anything "
                  "uses it (scene.AddService<" +
                  name + ">())";
#if SR_ASSERTS_ENABLED
    const std::string condition = duplicate ? "!FindService<" + name + ">()" : "FindService<" + name + ">()";
    detail::AssertFailed(condition.c_str(), message.c_str(), where.file_name(),
                         static_cast<int>(where.line()));
#else
    Log::Error(message + " (" + where.file_name() + ":" + std::to_string(where.line()) + ")" +
               (duplicate ? "" : "; created it now"));
#endif
}

std::size_t Scene::NewInstanceKey() {
    static std::size_t next = 0;
    return next++;
}

void Scene::RegisterInstance(std::size_t key, Component* instance) {
    // Grown on demand: key 5 in a vector of 2 resizes it to 6. A later instance under the same key
    // replaces the earlier one.
    if (key >= _instances.size()) _instances.resize(key + 1);
    _instances[key] = Handle<Component>(instance);
}

// ---------------------------------------------------------------- hooks

Scene::HookId Scene::AddHook(FramePhase phase, std::function<void()> fn, int order) {
    auto& list = _hooks[static_cast<int>(phase)];
    const HookId id = _nextHookId++;
    // upper_bound puts a hook behind those of equal order, so equals run as they were added: a new
    // 0 among 0, 0, 5 goes to index 2.
    auto it =
        std::upper_bound(list.begin(), list.end(), order, [](int o, const Hook& h) { return o < h.order; });
    list.insert(it, Hook{id, order, std::move(fn)});
    return id;
}

// Only the function is cleared, since erasing the entry would shift the others under a RunHooks in
// progress.
void Scene::RemoveHook(HookId id) {
    for (auto& list : _hooks)
        for (auto& h : list)
            if (h.id == id) h.fn = nullptr; // compacted after the next run of its phase
}

void Scene::RunHooks(FramePhase phase) {
    auto& list = _hooks[static_cast<int>(phase)];
    const std::size_t count = list.size();
    bool removed = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!list[i].fn) {
            removed = true;
            continue;
        }
        auto fn = list[i].fn; // the list may grow while it runs
        fn();
    }
    if (removed) std::erase_if(list, [](const Hook& h) { return !h.fn; });
}

// ---------------------------------------------------------------- coroutines

CoroutineId Scene::StartCoroutine(Component& owner, Coroutine routine) {
    // Ownership passes from the Coroutine to the slot, which must be stored before the body runs
    // so that a stop requested from inside it finds the slot.
    Coroutine::Handle h = routine.Release();
    if (!h) return 0;
    const CoroutineId id = _nextCoroutineId++;
    _coroutines.push_back(std::make_unique<CoroutineSlot>(CoroutineSlot{id, &owner, h}));
    CoroutineSlot& slot = *_coroutines.back();
    h.resume(); // runs at once up to its first wait
    if (h.promise().done) slot.stopped = true;
    return id;
}

// Marks only, since the routine may itself be the caller; RunCoroutines or ProcessDestroyQueue
// destroys the frame later.
void Scene::StopCoroutine(CoroutineId id) {
    for (auto& slot : _coroutines)
        if (slot->id == id) slot->stopped = true;
}

void Scene::StopCoroutines(const Component& owner) {
    for (auto& slot : _coroutines)
        if (slot->owner == &owner) slot->stopped = true;
}

std::size_t Scene::RunningCoroutineCount() const {
    return static_cast<std::size_t>(
        std::count_if(_coroutines.begin(), _coroutines.end(), [](const auto& s) { return !s->stopped; }));
}

namespace {

// Follows nested waits down to the routine whose wait decides. If A awaits B and B awaits
// WaitForSeconds, A's wait is Child and B is returned; a finished child ends the walk at its
// parent.
Coroutine::Handle Innermost(Coroutine::Handle h) {
    while (h.promise().wait.kind == WaitKind::Child) {
        auto child = Coroutine::Handle::from_address(h.promise().wait.child.address());
        if (child.promise().done) break;
        h = child;
    }
    return h;
}

// EndOfFrame is met only in the end-of-frame pass. The timed, next-frame and condition waits need
// the normal pass and a later frame: NextFrame set in frame 10 is ready from 11, even if a normal
// pass still follows in frame 10. Testing the frame first also keeps the condition from being
// called too early.
bool Ready(const WaitState& w, bool endOfFrame) {
    const bool laterFrame = Time::FrameCount() > w.frame;
    switch (w.kind) {
    case WaitKind::None:
        return !endOfFrame;
    case WaitKind::NextFrame:
        return !endOfFrame && laterFrame;
    case WaitKind::Seconds:
        return !endOfFrame && laterFrame && Time::Now() >= w.deadline;
    case WaitKind::SecondsRealtime:
        return !endOfFrame && laterFrame && Time::RealtimeSinceStartup() >= w.deadline;
    case WaitKind::Until:
        return !endOfFrame && laterFrame && w.until && w.until();
    case WaitKind::EndOfFrame:
        return endOfFrame;
    case WaitKind::Child:
        return true; // Innermost() stopped here: the child is done
    }
    return false;
}

} // namespace

bool Scene::ResumeIfReady(CoroutineSlot& slot, bool endOfFrame) {
    if (slot.stopped) return false;
    Coroutine::Handle h = Innermost(slot.handle);
    if (!Ready(h.promise().wait, endOfFrame)) return false;
    // Cleared before resuming, since the next co_await writes its wait during resume() and a later
    // reset would wipe it.
    h.promise().wait = WaitState{};
    h.resume();
    // A finished nested routine hands control back to the routine that awaited it.
    while (h.promise().done && h.promise().parent && !slot.stopped) {
        // Climbs one level per finished routine: when C ends inside B inside A, B resumes, and A
        // follows only if B ends too.
        h = Coroutine::Handle::from_address(h.promise().parent.address());
        h.promise().wait = WaitState{};
        h.resume();
    }
    if (slot.handle.promise().done) slot.stopped = true;
    return true;
}

void Scene::KillCoroutine(CoroutineSlot& slot) {
    if (slot.handle) slot.handle.destroy(); // nested frames go with their awaiters
    slot.handle = {};
}

void Scene::RunCoroutines() {
    const std::size_t count = _coroutines.size();
    for (std::size_t i = 0; i < count; ++i)
        ResumeIfReady(*_coroutines[i], false);
    // Frames are freed after the pass, so a routine that stopped itself is no longer executing
    // when its frame goes.
    std::erase_if(_coroutines, [this](const auto& s) {
        if (!s->stopped) return false;
        KillCoroutine(*s);
        return true;
    });
    RunHooks(FramePhase::Tweens);
}

// ---------------------------------------------------------------- destruction

// Once per component, though it may be reached twice (destroyed itself, then with its object).
void Scene::DeliverOnDestroy(Component& c) {
    if (!c._awoken || c._destroyDelivered) return;
    c._destroyDelivered = true;
    c.OnDestroy();
}

void Scene::DestroyComponentNow(Component& c) {
    StopCoroutines(c);
    DeactivateComponent(c);
    DeliverOnDestroy(c);
}

// Works in two passes over a snapshot of the tree. All its components are disabled before the
// first OnDestroy, so that callback finds the tree already switched off, and callbacks that
// reshape the hierarchy do not disturb the loops.
void Scene::DestroyNow(GameObject& go) {
    std::vector<GameObject*> tree;
    go.WalkDepthFirst(true, [&](const GameObject& o) {
        tree.push_back(const_cast<GameObject*>(&o));
        return true;
    });
    for (GameObject* o : tree)
        for (std::size_t i = 0; i < o->_components.size(); ++i) {
            Component& c = *o->_components[i];
            StopCoroutines(c);
            DeactivateComponent(c);
        }
    for (GameObject* o : tree)
        for (std::size_t i = 0; i < o->_components.size(); ++i)
            DeliverOnDestroy(*o->_components[i]);
}

// Takes the destroyed sub-trees out of the living hierarchy with one pass over each sibling list
// concerned: removing them one by one costs the list's length each, quadratic for many siblings.
void Scene::DetachFromLivingParents(const std::vector<Object*>& processed) {
    std::unordered_set<const Transform*> leaving;
    std::unordered_set<std::vector<Transform*>*> lists;
    for (Object* target : processed) {
        auto* go = dynamic_cast<GameObject*>(target);
        if (!go || go->_dead) continue;
        Transform* parent = go->_transform._parent;
        if (parent && parent->gameObject().IsDestroying()) continue; // leaves with its parent
        if (!leaving.insert(&go->_transform).second) continue;
        lists.insert(parent ? &parent->_children : &_roots);
    }
    for (std::vector<Transform*>* list : lists)
        std::erase_if(*list, [&](Transform* t) {
            if (!leaving.count(t)) return false;
            t->_parent = nullptr;
            return true;
        });
}

// The order of the stages matters: callbacks first, while everything still exists, then the frames
// of stopped routines, then the links to living parents, and last the move to the graveyard.
// Memory is kept until CompactLists, because the component lists still hold raw pointers to the
// dead.
void Scene::ProcessDestroyQueue() {
    if (_destroyQueue.empty()) return;
    std::vector<Object*> processed;
    // OnDestroy may destroy more; keep going until nothing is left.
    for (std::size_t i = 0; i < _destroyQueue.size(); ++i) {
        Object* target = _destroyQueue[i];
        processed.push_back(target);
        if (auto* go = dynamic_cast<GameObject*>(target))
            DestroyNow(*go);
        else if (auto* c = dynamic_cast<Component*>(target))
            DestroyComponentNow(*c);
    }
    _destroyQueue.clear();

    // Coroutine frames die before the components they belong to.
    std::erase_if(_coroutines, [this](const auto& s) {
        if (!s->stopped) return false;
        KillCoroutine(*s);
        return true;
    });
    DetachFromLivingParents(processed);
    for (Object* target : processed) {
        if (auto* go = dynamic_cast<GameObject*>(target)) {
            if (go->_dead) continue;
            // The walk can go on through an object just buried: only its unique_ptr moves, so its
            // address and child list stay good.
            go->WalkDepthFirst(true, [this](const GameObject& o) {
                if (!o._dead) BuryObject(const_cast<GameObject&>(o)); // a child may have gone first
                return true;
            });
        } else if (auto* c = dynamic_cast<Component*>(target); c && !c->_dead && !c->_owner->IsDestroying()) {
            // A component destroyed alone is taken out of its living owner; one on a dying object
            // is buried with that object instead.
            auto& owned = c->_owner->_components;
            auto it = std::find_if(owned.begin(), owned.end(), [c](const auto& p) { return p.get() == c; });
            c->_dead = true;
            c->Retire();
            _deadComponents.push_back(std::move(*it));
            owned.erase(it);
            ++_deadCount;
        }
    }
    // Compaction scans whole lists, so it waits until enough has died: with 1000 components
    // listed, a _deadCount of 250 is too low and 251 is enough. The count includes objects as well
    // as components.
    if (_tearingDown || (_deadCount > 64 && _deadCount * 4 > _allComponents.size())) CompactLists();
}

void Scene::BuryObject(GameObject& go) {
    go._dead = true;
    go.Retire();
    go._transform._dead = true;
    go._transform.Retire();
    for (auto& c : go._components) {
        c->_dead = true;
        c->Retire();
        ++_deadCount;
    }
    ++_deadCount;
    // Swap-remove from the object list into the graveyard.
    const std::size_t index = go._objectIndex;
    _deadObjects.push_back(std::move(_objects[index]));
    if (index + 1 != _objects.size()) {
        // The last object fills the gap and takes over its index: removing index 1 of 5 moves the
        // object at 4 to slot 1.
        _objects[index] = std::move(_objects.back());
        _objects[index]->_objectIndex = index;
    }
    _objects.pop_back();
}

// The raw pointers go first, then the memory they point to. Components destroyed alone are freed
// before the objects, so a former owner still exists while their destructors run.
void Scene::CompactLists() {
    if (_deadCount == 0) return;
    auto dead = [](const Component* c) { return c->_dead; };
    std::erase_if(_allComponents, dead);
    std::erase_if(_behaviours, dead);
    std::erase_if(_pendingBehaviours, dead);
    std::erase_if(_startQueue, dead);
    std::erase_if(_pendingAwake, dead);
    _deadComponents.clear();
    _deadObjects.clear();
    _deadCount = 0;
}

} // namespace engine
