#pragma once
// Event<Args...>: a multicast callback of the frame thread (not thread-safe).
//
// Contract:
// - Subscribers are called synchronously, in subscription order, inside Raise().
// - Raise() works over a snapshot taken when it starts: a subscriber added during a raise is first
//   called by the next raise; one removed during a raise is still called by the raise in progress.
// - Raising with no subscriber does nothing.
// - Subscribe(owner, &Owner::Method) / Unsubscribe(owner, &Owner::Method) identify a subscription by
//   owner and method, so a component removes exactly what it added; UnsubscribeOwner removes all of
//   an owner's subscriptions. Connect() returns a Connection that unsubscribes when it goes out of
//   scope (safe if the event is gone first): use it for owners that are not scene objects.
// - Owner binding: when the owner is a scene object (derives from Object), the registration holds
//   the owner's id, never its address. Once the owner reads as absent (from the Destroy() call on it,
//   its object or an ancestor, even inside a raise in progress) it is never called again and its
//   entries are dropped, whether or not it unsubscribed. Unsubscribing in OnDestroy is therefore
//   never needed for safety.
//   Other owners (plain objects, null) are matched by address and must outlive their registrations.
// - Handlers must not destroy the Event they are called from.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

class Connection;

namespace detail {
struct EventStateBase {
    virtual ~EventStateBase() = default;
    virtual void Remove(std::uint64_t id) = 0;
};
} // namespace detail

// RAII handle of one subscription; movable, not copyable.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventStateBase> state, std::uint64_t id)
        : _state(std::move(state)), _id(id) {}
    Connection(Connection&& o) noexcept : _state(std::move(o._state)), _id(std::exchange(o._id, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            _state = std::move(o._state);
            _id = std::exchange(o._id, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }
    void Disconnect() {
        if (auto s = _state.lock(); s && _id) s->Remove(_id);
        _state.reset();
        _id = 0;
    }
    bool Connected() const { return _id != 0 && !_state.expired(); }

private:
    std::weak_ptr<detail::EventStateBase> _state;
    std::uint64_t _id = 0;
};

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    // Subscribes a method of owner. Subscribing the same pair twice adds it twice (like multicast
    // delegates); Unsubscribe removes the last one added.
    template <class C, class M>
    requires std::is_member_function_pointer_v<M>
    void Subscribe(C* owner, M method) {
        if constexpr (std::is_base_of_v<Object, C>) {
            Add(OwnerKey::Of(owner), KeyOf(method), [target = Handle<C>(owner), method](Args... a) {
                if (C* o = target.Get()) (o->*method)(a...);
            });
        } else {
            Add(OwnerKey::Of(owner), KeyOf(method), [owner, method](Args... a) { (owner->*method)(a...); });
        }
    }
    template <class C, class M>
    requires std::is_member_function_pointer_v<M>
    void Unsubscribe(C* owner, M method) {
        if (_state) _state->RemoveMatching(OwnerKey::Of(owner), KeyOf(method));
    }
    // Subscribes a callable owned by owner (a scene object binds it to its life; owner may be null);
    // returns its id for Unsubscribe(id).
    template <class C> std::uint64_t Subscribe(const C* owner, Handler handler) {
        return Add(OwnerKey::Of(owner), {}, std::move(handler));
    }
    std::uint64_t Subscribe(std::nullptr_t, Handler handler) { return Add({}, {}, std::move(handler)); }
    void Unsubscribe(std::uint64_t id) {
        if (_state) _state->Remove(id);
    }
    template <class C> void UnsubscribeOwner(const C* owner) {
        if (_state) _state->RemoveOwner(OwnerKey::Of(owner));
    }
    [[nodiscard]] Connection Connect(Handler handler) {
        const auto id = Add({}, {}, std::move(handler));
        return Connection(_state, id);
    }

    void Raise(Args... args) {
        if (!_state || _state->entries.empty()) return;
        _state->Raise(args...);
    }
    void operator()(Args... args) { Raise(args...); }

    bool HasSubscribers() const { return _state && _state->LiveCount() > 0; }
    std::size_t SubscriberCount() const { return _state ? _state->LiveCount() : 0; }
    void Clear() {
        if (_state) _state->Clear();
    }

private:
    using Key = std::array<std::uint64_t, 2>;
    template <class M> static Key KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Key));
        Key k{};
        std::memcpy(&k, &method, sizeof(M));
        return k;
    }

    // Who a registration belongs to: a scene object by id (its address is never kept), anything
    // else by address.
    struct OwnerKey {
        const void* address = nullptr;
        ObjectId object;
        template <class C> static OwnerKey Of(const C* owner) {
            if constexpr (std::is_base_of_v<Object, C>)
                return {nullptr, owner ? static_cast<const Object*>(owner)->Id() : ObjectId{}};
            else
                return {owner, {}};
        }
        bool operator==(const OwnerKey&) const = default;
        bool Gone() const { return object && !detail::ResolveObject(object); }
    };

    struct Entry {
        std::uint64_t id;
        OwnerKey owner;
        Key key;
        Handler handler;
        std::uint64_t removedAt = 0; // raise epoch at removal; 0 = live
    };

    struct State final : detail::EventStateBase {
        std::vector<std::unique_ptr<Entry>> entries; // stable addresses while raising
        std::uint64_t nextId = 1;
        std::uint64_t epoch = 1;
        int raising = 0;
        bool dirty = false;

        void Raise(Args&... args) {
            const std::size_t count = entries.size();
            const std::uint64_t start = epoch;
            ++raising;
            for (std::size_t i = 0; i < count; ++i) {
                Entry* e = entries[i].get();
                if (e->removedAt != 0 && e->removedAt <= start) continue;
                if (e->owner.Gone()) {
                    MarkRemoved(*e);
                    continue;
                }
                e->handler(args...);
            }
            if (--raising == 0 && dirty) Compact();
        }
        void MarkRemoved(Entry& e) {
            if (e.removedAt) return;
            e.removedAt = ++epoch;
            dirty = true;
            if (raising == 0) Compact();
        }
        void Remove(std::uint64_t id) override {
            for (auto& e : entries)
                if (e->id == id) return MarkRemoved(*e);
        }
        void RemoveMatching(const OwnerKey& owner, Key key) {
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if ((*it)->owner == owner && (*it)->key == key && !(*it)->removedAt) return MarkRemoved(**it);
        }
        void RemoveOwner(const OwnerKey& owner) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i]->owner == owner) MarkRemoved(*entries[i]);
        }
        void Clear() {
            for (std::size_t i = 0; i < entries.size(); ++i)
                MarkRemoved(*entries[i]);
        }
        void Compact() {
            std::erase_if(entries, [](const auto& e) { return e->removedAt != 0; });
            dirty = false;
        }
        std::size_t LiveCount() const {
            std::size_t n = 0;
            for (const auto& e : entries)
                n += e->removedAt == 0 && !e->owner.Gone();
            return n;
        }
    };

    std::uint64_t Add(OwnerKey owner, Key key, Handler handler) {
        if (!_state) _state = std::make_shared<State>();
        const auto id = _state->nextId++;
        _state->entries.push_back(std::make_unique<Entry>(Entry{id, owner, key, std::move(handler)}));
        return id;
    }

    std::shared_ptr<State> _state;
};

} // namespace engine
