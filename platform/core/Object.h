#pragma once
// Object identity and generational handles for everything the scene owns (frame thread only).
//
// Every GameObject, Transform and Component has an ObjectId (slot index + generation) registered in
// one process-wide table. Handle<T> stores only the id: from the Destroy() call on (of the target, its
// object or an ancestor) the handle reads as absent, and stays so after the end of the frame when the
// target really goes, even if the slot is reused. Reading a handle is O(1) (one table slot).
// Never keep a raw pointer to a scene object across frames; keep a Handle.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/core/Assert.h"

namespace engine {

struct ObjectId {
    std::uint32_t index = 0; // 0 = null
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    auto operator<=>(const ObjectId&) const = default;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return _id; }
    // True from the Destroy() of this object, of the object it belongs to or of an ancestor, until the
    // end of the frame when it goes away. From then on it reads as absent everywhere: handles, owner-
    // bound callbacks, scene searches and lists.
    bool IsDestroying() const { return _destroying; }

protected:
    Object();

private:
    friend class Scene;
    // Marks the object as being destroyed: its id resolves to nothing from now on. Final.
    void MarkDestroying();
    // Unregisters the id (the memory is freed later).
    void Retire();
    ObjectId _id;
    bool _destroying = false;
    bool _dead = false; // destroyed; kept allocated until the scene compacts its lists
};

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
    bool destroying = false; // here rather than read through `object`: a resolve touches one slot
};
// The table's slots as the registry last left them (it updates this view whenever they move or
// grow), so that reading a handle is a few instructions in place, without a call.
struct ObjectSlots {
    const ObjectSlot* slots = nullptr;
    std::size_t count = 0;
};
inline ObjectSlots gObjectSlots; // constant-initialised: empty until the first object registers

// Null when absent: never existed, destroyed or being destroyed.
inline Object* ResolveObject(ObjectId id) {
    const ObjectSlots table = gObjectSlots;
    if (id.index == 0 || id.index >= table.count) return nullptr;
    const ObjectSlot& s = table.slots[id.index];
    return s.generation == id.generation && !s.destroying ? s.object : nullptr;
}
} // namespace detail

// Generational reference to a scene object of type T (or a type derived from it).
template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // Explicit: taking a handle is a decision to refer to the object beyond this call.
    explicit Handle(T* target) : _id(target ? static_cast<const Object*>(target)->Id() : ObjectId{}) {}
    explicit Handle(T& target) : Handle(&target) {}
    template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>) Handle(const Handle<U>& other)
        : Handle(other.Get()) {}

    // The target, or null when it never existed or has been destroyed.
    T* Get() const { return _id ? static_cast<T*>(detail::ResolveObject(_id)) : nullptr; }
    // Dereferencing requires a live target (asserted): test the handle or use Get() when it may be gone.
    T* operator->() const { return Live(); }
    T& operator*() const { return *Live(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return _id; }
    void Reset() { _id = {}; }
    bool operator==(const Handle& o) const { return _id == o._id; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    T* Live() const {
        T* target = Get();
        SR_ASSERT(target, "Handle dereferenced while its target is absent (destroyed or never set); test the "
                          "handle or use Get() first");
        return target;
    }
    ObjectId _id;
};

} // namespace engine
