#pragma once
// Transform helpers: children walks, tag search, distances, activation, and single-component edits
// of a transform's world or local position. Frame thread only. Returned pointers are valid for the
// current frame only.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace TransformExtension {

// Direct children, in child order.
std::vector<engine::Transform*> GetChildren(const engine::Transform& transform);
// All descendants, depth first (each child followed at once by its own descendants).
std::vector<engine::Transform*> GetChildrenRecursively(const engine::Transform& transform);
// Every transform of the subtree, the given one included, whose object carries `tag`; deactivated
// objects are searched only when includeInactive.
std::vector<engine::Transform*> GetChildrenByTag(engine::Transform& transform, std::string_view tag,
                                                 bool includeInactive);
std::vector<engine::GameObject*> GetChildrenByTag(engine::GameObject& gameObject, std::string_view tag,
                                                  bool includeInactive);
// Euclidean distance between world positions.
float Distance(const engine::GameObject& a, const engine::GameObject& b);
float Distance(const engine::Transform& a, const engine::Transform& b);
float Distance(const engine::Transform& a, const engine::Vector3& point);
void SetActive(engine::Transform& transform, bool isActive);

} // namespace TransformExtension

namespace TazuLabs::Tools::Extensions::TransformPositionExtension {

using Opt = std::optional<float>;

// Read the position, replace (Set) or add to (Add) the present components, write it back at once.
void SetPosition(engine::Transform& t, Opt x = {}, Opt y = {}, Opt z = {});
void SetLocalPosition(engine::Transform& t, Opt x = {}, Opt y = {}, Opt z = {});
void AddPosition(engine::Transform& t, Opt x = {}, Opt y = {}, Opt z = {});
void AddLocalPosition(engine::Transform& t, Opt x = {}, Opt y = {}, Opt z = {});

inline void SetX(engine::Transform& t, float x) {
    SetPosition(t, x);
}
inline void SetY(engine::Transform& t, float y) {
    SetPosition(t, {}, y);
}
inline void SetZ(engine::Transform& t, float z) {
    SetPosition(t, {}, {}, z);
}
inline void SetXY(engine::Transform& t, float x, float y) {
    SetPosition(t, x, y);
}
inline void SetXZ(engine::Transform& t, float x, float z) {
    SetPosition(t, x, {}, z);
}
inline void SetYZ(engine::Transform& t, float y, float z) {
    SetPosition(t, {}, y, z);
}
inline void SetLocalX(engine::Transform& t, float x) {
    SetLocalPosition(t, x);
}
inline void SetLocalY(engine::Transform& t, float y) {
    SetLocalPosition(t, {}, y);
}
inline void SetLocalZ(engine::Transform& t, float z) {
    SetLocalPosition(t, {}, {}, z);
}
inline void SetLocalXY(engine::Transform& t, float x, float y) {
    SetLocalPosition(t, x, y);
}
inline void SetLocalXZ(engine::Transform& t, float x, float z) {
    SetLocalPosition(t, x, {}, z);
}
inline void SetLocalYZ(engine::Transform& t, float y, float z) {
    SetLocalPosition(t, {}, y, z);
}
inline void AddX(engine::Transform& t, float x) {
    AddPosition(t, x);
}
inline void AddY(engine::Transform& t, float y) {
    AddPosition(t, {}, y);
}
inline void AddZ(engine::Transform& t, float z) {
    AddPosition(t, {}, {}, z);
}
inline void AddXY(engine::Transform& t, float x, float y) {
    AddPosition(t, x, y);
}
inline void AddXZ(engine::Transform& t, float x, float z) {
    AddPosition(t, x, {}, z);
}
inline void AddYZ(engine::Transform& t, float y, float z) {
    AddPosition(t, {}, y, z);
}
inline void AddLocalX(engine::Transform& t, float x) {
    AddLocalPosition(t, x);
}
inline void AddLocalY(engine::Transform& t, float y) {
    AddLocalPosition(t, {}, y);
}
inline void AddLocalZ(engine::Transform& t, float z) {
    AddLocalPosition(t, {}, {}, z);
}
inline void AddLocalXY(engine::Transform& t, float x, float y) {
    AddLocalPosition(t, x, y);
}
inline void AddLocalXZ(engine::Transform& t, float x, float z) {
    AddLocalPosition(t, x, {}, z);
}
inline void AddLocalYZ(engine::Transform& t, float y, float z) {
    AddLocalPosition(t, {}, y, z);
}

} // namespace TazuLabs::Tools::Extensions::TransformPositionExtension
