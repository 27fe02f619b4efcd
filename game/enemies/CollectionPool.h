#pragma once
// CollectionPool<T>: a ring of `count` slots handed out in turn, so a per-frame caller gets its
// scratch records without allocating. Every slot holds the same instance: the record handed out
// last is overwritten by the next GetNext(), so a caller consumes each record before asking for the
// next one. Frame thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace Enemy {

template <class T> class CollectionPool {
public:
    // count: slots in the ring. Fewer than one cannot hand anything out: it is reported and one slot
    // is made instead, so GetNext() stays valid.
    explicit CollectionPool(int count) {
        if (count < 1) {
            engine::Log::Error("CollectionPool needs at least one slot (asked for " + std::to_string(count) +
                               "); using one");
            count = 1;
        }
        _count = count;
        _instance = std::make_unique<T>();
        _pool.assign(static_cast<std::size_t>(count), _instance.get());
    }

    // The record of the next slot. The index wraps at the slot count (it never overflows).
    T& GetNext() {
        T& record = *_pool[static_cast<std::size_t>(_index)];
        _index = (_index + 1) % _count;
        return record;
    }
    // Back to the first slot.
    void Reset() { _index = 0; }

    int Count() const { return _count; }
    // Slot that the next GetNext() hands out.
    int NextSlot() const { return _index; }

private:
    std::unique_ptr<T> _instance;
    std::vector<T*> _pool;
    int _index = 0;
    int _count = 0;
};

} // namespace Enemy
