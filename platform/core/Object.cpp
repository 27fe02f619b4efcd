#include "platform/core/Object.h"

#include <vector>

namespace engine {

namespace {

using Slot = detail::ObjectSlot;

// Process-wide table of live scene objects; index 0 is never used so a zero id means null.
struct Registry {
    std::vector<Slot> slots{Slot{}};
    std::vector<std::uint32_t> freeList;

    ObjectId Add(Object* o) {
        std::uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots.size());
            slots.push_back({});
            detail::gObjectSlots = {slots.data(), slots.size()};
        }
        Slot& s = slots[index];
        s.object = o;
        s.destroying = false;
        ++s.generation;
        return {index, s.generation};
    }
    void Remove(ObjectId id) {
        if (id.index == 0 || id.index >= slots.size()) return;
        Slot& s = slots[id.index];
        if (s.generation != id.generation) return;
        s.object = nullptr;
        freeList.push_back(id.index);
    }
};

// Never destroyed: handles read through gObjectSlots may still be resolved while statics go away.
Registry& Table() {
    static Registry* registry = new Registry; // NOLINT: leaked on purpose, see above
    return *registry;
}

} // namespace

Object::Object() : _id(Table().Add(this)) {}
Object::~Object() {
    Table().Remove(_id);
}

void Object::MarkDestroying() {
    _destroying = true;
    auto& slots = Table().slots;
    if (_id.index != 0 && _id.index < slots.size() && slots[_id.index].generation == _id.generation)
        slots[_id.index].destroying = true;
}

void Object::Retire() {
    Table().Remove(_id);
    _id = {};
}

} // namespace engine
