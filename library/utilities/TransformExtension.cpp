/*
 * Gathers transforms below a given one and edits positions one component at a time. The searches
 * return new lists of non-owning pointers, and the GameObject overloads forward to the Transform
 * ones. The position functions read a copy, let VectorExtensions change it and write it back, so
 * the transform sees a single write with the final value.
 */
#include "library/utilities/TransformExtension.h"

#include "library/utilities/VectorExtensions.h"

namespace TransformExtension {

using engine::GameObject;
using engine::Transform;

std::vector<Transform*> GetChildren(const Transform& transform) {
    return transform.Children();
}

namespace {
// Adds each child before descending into it: children B (with child C) and D give B, C, D. The
// start transform itself is not added.
void Collect(const Transform& t, std::vector<Transform*>& out) {
    for (Transform* child : t.Children()) {
        out.push_back(child);
        Collect(*child, out);
    }
}
} // namespace

std::vector<Transform*> GetChildrenRecursively(const Transform& transform) {
    std::vector<Transform*> out;
    Collect(transform, out);
    return out;
}

std::vector<Transform*> GetChildrenByTag(Transform& transform, std::string_view tag, bool includeInactive) {
    std::vector<Transform*> out;
    // The callback returns true for matches and non-matches alike, so a tagged object does not cut
    // the search short.
    transform.gameObject().WalkDepthFirst(includeInactive, [&](const GameObject& go) {
        // The walk hands out const objects; the cast restores the mutable access the caller
        // already gave through the non-const transform.
        if (go.CompareTag(tag)) out.push_back(const_cast<Transform*>(&go.transform()));
        return true;
    });
    return out;
}

std::vector<GameObject*> GetChildrenByTag(GameObject& gameObject, std::string_view tag,
                                          bool includeInactive) {
    std::vector<GameObject*> out;
    for (Transform* t : GetChildrenByTag(gameObject.transform(), tag, includeInactive))
        out.push_back(&t->gameObject());
    return out;
}

float Distance(const GameObject& a, const GameObject& b) {
    return Distance(a.transform(), b.transform());
}
float Distance(const Transform& a, const Transform& b) {
    return engine::Distance(a.Position(), b.Position());
}
float Distance(const Transform& a, const engine::Vector3& point) {
    return engine::Distance(a.Position(), point);
}
void SetActive(Transform& transform, bool isActive) {
    transform.gameObject().SetActive(isActive);
}

} // namespace TransformExtension

namespace TazuLabs::Tools::Extensions::TransformPositionExtension {

// An absent component keeps its value: (1, 2, 3) with only y = 5 becomes (1, 5, 3). These are
// world coordinates; SetLocalPosition does the same relative to the parent.
void SetPosition(engine::Transform& t, Opt x, Opt y, Opt z) {
    engine::Vector3 p = t.Position();
    t.SetPosition(VectorExtensions::Set(p, x, y, z));
}
void SetLocalPosition(engine::Transform& t, Opt x, Opt y, Opt z) {
    engine::Vector3 p = t.LocalPosition();
    t.SetLocalPosition(VectorExtensions::Set(p, x, y, z));
}
// From (1, 2, 3), adding only y = 5 gives (1, 7, 3).
void AddPosition(engine::Transform& t, Opt x, Opt y, Opt z) {
    engine::Vector3 p = t.Position();
    t.SetPosition(VectorExtensions::Add(p, x, y, z));
}
void AddLocalPosition(engine::Transform& t, Opt x, Opt y, Opt z) {
    engine::Vector3 p = t.LocalPosition();
    t.SetLocalPosition(VectorExtensions::Add(p, x, y, z));
}

} // namespace TazuLabs::Tools::Extensions::TransformPositionExtension
