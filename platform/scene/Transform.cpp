/*
 * Keeps a tree of local poses and derives world poses from them on demand. The local setters store
 * a value and call Touch(); Invalidate() carries the stale mark down the tree, and RefreshWorld()
 * rebuilds the cached world values from the parent's. World-space setters convert their argument
 * into the parent's space and end in the local setters. A transform is listed either among its
 * parent's children or, without a parent, in the scene's _roots, and sibling order is the order of
 * that list.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace engine {

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    Touch();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    _localRotation = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    Touch();
}

// The early return relies on RefreshWorld() refreshing the parent before it clears a child's mark,
// so no fresh transform sits below a stale one.
void Transform::Invalidate() {
    if (_stale) return; // its descendants are stale already
    _stale = true;
    for (Transform* child : _children)
        child->Invalidate();
}

// Composes exactly as reading up the chain at every call did, so cached values are bit-identical.
void Transform::RefreshWorld() const {
    const Matrix4x4 local = TRS(_localPosition, _localRotation, _localScale);
    if (_parent) {
        _parent->Refresh();
        _localToWorld = _parent->_localToWorld * local;
        // The origin of local space maps to the local position seen through the parent, so no
        // rotation or scale of its own enters here.
        _worldPosition = MultiplyPoint(_parent->_localToWorld, _localPosition);
        _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
        // A per-axis product, which cannot express the shear that a rotated child gets under a
        // non-uniformly scaled parent; the matrix does hold it.
        _lossyScale = _parent->_lossyScale * _localScale;
        // A change higher up counts as well: with 7 from the parent and 4 here, the result is 7.
        _hierarchyVersion = std::max(_parent->_hierarchyVersion, _version);
    } else {
        _localToWorld = local;
        _worldPosition = _localPosition;
        _worldRotation = _localRotation;
        _lossyScale = _localScale;
        _hierarchyVersion = _version;
    }
    _stale = false;
    _inverseStale = true;
}

const Matrix4x4& Transform::CachedWorldToLocal() const {
    // The inverse is computed only when asked for. Refresh() has to run first, as a rebuild marks
    // the inverse stale again.
    Refresh();
    if (_inverseStale) {
        _worldToLocal = glm::inverse(_localToWorld);
        _inverseStale = false;
    }
    return _worldToLocal;
}

// Const reads may write the caches, so filling both up front leaves later reads nothing to write
// until the hierarchy changes.
void Transform::PrepareConcurrentReads() const {
    CachedWorldToLocal();
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    return CachedLocalToWorld();
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    return CachedWorldToLocal();
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(_parent ? glm::inverse(_parent->Rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::LossyScale() const {
    Refresh();
    return _lossyScale;
}

void Transform::Translate(const Vector3& delta, Space space) {
    // TransformDirection() only rotates, so a Space::Self move covers the same distance whatever
    // the scale.
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space space) {
    const Quaternion q = Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(_localRotation * q);
    else
        SetRotation(q * Rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axisIn, float degrees) {
    const Quaternion q = AngleAxis(degrees, axisIn);
    // Swings the offset from the pivot: pivot (1,0,0), position (3,0,0) and 180 degrees about Y
    // give (-1,0,0).
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 forward = worldPoint - Position();
    // At zero distance there is no direction to face, so the rotation stays.
    if (SqrMagnitude(forward) > 0.0f) SetRotation(LookRotation(forward, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return MultiplyPoint(CachedLocalToWorld(), p);
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return MultiplyPoint(CachedWorldToLocal(), p);
}
Vector3 Transform::TransformDirection(const Vector3& d) const {
    return Rotation() * d;
}
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(Rotation()) * d;
}
Vector3 Transform::TransformVector(const Vector3& v) const {
    return MultiplyVector(CachedLocalToWorld(), v);
}
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return MultiplyVector(CachedWorldToLocal(), v);
}

// Leaves the transform in no list at all, so a caller that keeps it must add it to one, as
// SetParent() does.
void Transform::DetachFromParent() {
    auto& list = _parent ? _parent->_children : _owner->scene()._roots;
    std::erase(list, this);
    _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // IsChildOf() counts the transform itself, so parenting to itself is refused here too.
    if (parent && parent->IsChildOf(*this)) return; // would make a cycle
    // Activity and world pose are read before the move, since both depend on the old parent.
    const bool wasActive = _owner->ActiveInHierarchy();
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();
    DetachFromParent();
    _parent = parent;
    (parent ? parent->_children : _owner->scene()._roots).push_back(this);
    if (worldPositionStays) {
        _localPosition = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
        _localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * worldRot) : worldRot;
        const Vector3 ps = parent ? parent->LossyScale() : Vector3(1);
        // World scale 6 under a parent scale of 2 gives 3; an axis where the parent has 0 gets 0
        // instead of a division by zero.
        _localScale = Vector3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                              ps.z != 0 ? worldScale.z / ps.z : 0);
    }
    Touch();
    // Reached only after a real move, and the scene is notified once links and local values are
    // final.
    ++_owner->scene()._parentChanges;
    _owner->scene().OnParentChanged(*_owner);
    _owner->scene().OnObjectActivationChanged(*_owner, wasActive);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return *t;
}

int Transform::SiblingIndex() const {
    const auto& list = _parent ? _parent->_children : _owner->scene()._roots;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = _parent ? _parent->_children : _owner->scene()._roots;
    std::erase(list, this);
    // The size is taken after removal, so in A, B, C moving A to index 2 or 9 gives B, C, A.
    const auto clamped = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(clamped), this);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

// Walks direct children one name at a time, inactive ones included. The first match is final: if
// it lacks the next part, a later sibling of the same name is not tried. An empty path returns
// this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->_children)
            if (c->_owner->Name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

} // namespace engine
