#pragma once
// Lists the scene keeps of the components of a few base types (renderers, lights, cameras, canvases,
// ...) that are active and enabled, so the systems that need them every frame read a list instead of
// scanning every component. A type joins by calling Component::ListInScene<Base>() in its
// constructor; Scene::Listed<Base>() reads the list. Frame thread only.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Assert.h"

namespace engine {

class Component;

namespace detail {

// Up to this many listed base types over the whole program.
inline constexpr int MaxComponentLists = 32;

inline int NextComponentListId() {
    static std::atomic<int> next{0};
    const int id = next.fetch_add(1);
    SR_ASSERT(id < MaxComponentLists, "too many listed component types: raise MaxComponentLists");
    return id;
}

// The list number of base type T, fixed on first use.
template <class T> int ComponentListId() {
    static const int id = NextComponentListId();
    return id;
}

// One list: members in creation order, and a count of changes that lets iteration check that nothing
// joined or left while it ran.
struct ComponentListData {
    std::vector<Component*> members;
    std::uint64_t changes = 0;
};

// Not being destroyed this frame (defined in GameObject.h).
inline bool ListedMemberLive(const Component& c);

} // namespace detail

// The active, enabled components listed as T, in creation order, skipping those destroyed during
// this frame. A view: valid until a listed T is enabled, disabled, created or destroyed, which must
// not happen while it is iterated (asserted); take ToVector() first when the loop body may do so.
template <class T> class ListedRange {
public:
    class Iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const detail::ComponentListData* list, std::size_t index)
            : _list(list), _index(index), _changes(list ? list->changes : 0) {
            SkipGone();
        }
        T* operator*() const {
            Check();
            return static_cast<T*>(_list->members[_index]);
        }
        Iterator& operator++() {
            Check();
            ++_index;
            SkipGone();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& o) const { return _index == o._index; }

    private:
        void Check() const {
            SR_ASSERT(_list->changes == _changes,
                      "a listed component was enabled, disabled, created or destroyed while its list was "
                      "iterated; iterate over ToVector() instead");
        }
        void SkipGone() {
            while (_list && _index < _list->members.size() &&
                   !detail::ListedMemberLive(*_list->members[_index]))
                ++_index;
        }
        const detail::ComponentListData* _list = nullptr;
        std::size_t _index = 0;
        std::uint64_t _changes = 0;
    };

    explicit ListedRange(const detail::ComponentListData* list) : _list(list) {}
    Iterator begin() const { return Iterator(_list, 0); }
    Iterator end() const { return Iterator(nullptr, _list ? _list->members.size() : 0); }
    bool empty() const { return begin() == end(); }
    T* First() const { return empty() ? nullptr : *begin(); }
    std::vector<T*> ToVector() const {
        std::vector<T*> out;
        for (T* t : *this)
            out.push_back(t);
        return out;
    }

private:
    const detail::ComponentListData* _list;
};

} // namespace engine
