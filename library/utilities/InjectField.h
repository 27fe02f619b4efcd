#pragma once
// InjectFieldAttribute: marks a component's reference field to be filled while levels are authored with
// a component found relative to the owner. C++ has no attributes on fields, so the marker is a value
// kept next to the field's declaration, and FindForInjection is the search the authoring tool runs.
// In the running game the fields simply hold their configured references. Frame thread only.
#include <type_traits>

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace TazuLabs::Tools::FieldInjection {

// Where to search (a flag set).
enum class From : int { Self = 1, Children = 2, Parent = 4, Root = 8, Scene = 16, Any = 32 };
constexpr From operator|(From a, From b) {
    return static_cast<From>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool Has(From set, From flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

struct InjectFieldAttribute {
    From from = From::Self;
    bool activeFieldsOnly = false; // false: deactivated objects are searched too
};

// The first T found, trying in order: the owner's object, its children, its parents, the root's
// subtree, then the whole scene (Any tries everything). Null when none.
template <class T>
T* FindForInjection(const engine::Component& owner, const InjectFieldAttribute& attribute) {
    const From f = attribute.from;
    const bool all = Has(f, From::Any);
    const bool inactive = !attribute.activeFieldsOnly;
    engine::GameObject& go = owner.gameObject();
    if (all || Has(f, From::Self))
        if (T* t = go.GetComponent<T>()) return t;
    if (all || Has(f, From::Children))
        if (T* t = go.GetComponentInChildren<T>(inactive)) return t;
    if (all || Has(f, From::Parent))
        if (T* t = go.GetComponentInParent<T>()) return t;
    if (all || Has(f, From::Root))
        if (T* t = go.transform().Root().gameObject().template GetComponentInChildren<T>(inactive)) return t;
    if (all || Has(f, From::Scene))
        if (T* t = go.scene().FindObjectOfType<T>(inactive)) return t;
    return nullptr;
}

} // namespace TazuLabs::Tools::FieldInjection
