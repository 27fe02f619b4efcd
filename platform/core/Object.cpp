#include "platform/core/Object.h"

#include <vector>

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
};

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
        }
        Slot& s = slots[index];
        s.object = o;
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

Registry& Table() {
    static Registry registry;
    return registry;
}

} // namespace

Object::Object() : _id(Table().Add(this)) {}
Object::~Object() {
    Table().Remove(_id);
}

void Object::Retire() {
    Table().Remove(_id);
    _id = {};
}

namespace detail {
Object* ResolveObject(ObjectId id) {
    const auto& slots = Table().slots;
    if (id.index == 0 || id.index >= slots.size()) return nullptr;
    const Slot& s = slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}
} // namespace detail

} // namespace engine
