#pragma once
// Compile-time counterparts of two run-time type queries. C++ has no run-time reflection over
// interfaces, so the questions are asked of types while compiling:
// - ImplementsGenericInterface<T, Interface>: T derives (publicly) from some Interface<Args...>.
// - ComponentToList<Element>(components): a new list of Element pointers holding the given elements
//   (dynamic_cast; an element of another type becomes null, keeping positions).
#include <span>
#include <type_traits>
#include <vector>

namespace TazuLabs::Tools::Extensions::ReflectionUtils {

namespace detail {
template <template <class...> class Interface, class... A> std::true_type DerivesFrom(const Interface<A...>*);
template <template <class...> class Interface> std::false_type DerivesFrom(...);
} // namespace detail

template <class T, template <class...> class Interface>
inline constexpr bool ImplementsGenericInterface =
    decltype(detail::DerivesFrom<Interface>(static_cast<const T*>(nullptr)))::value;

template <class Element, class Source>
std::vector<Element*> ComponentToList(std::span<Source* const> components) {
    std::vector<Element*> out;
    out.reserve(components.size());
    for (Source* c : components) {
        if constexpr (std::is_convertible_v<Source*, Element*>)
            out.push_back(c);
        else
            out.push_back(dynamic_cast<Element*>(c));
    }
    return out;
}
template <class Element, class Source>
std::vector<Element*> ComponentToList(const std::vector<Source*>& components) {
    return ComponentToList<Element>(std::span<Source* const>(components));
}

} // namespace TazuLabs::Tools::Extensions::ReflectionUtils
