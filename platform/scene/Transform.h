#pragma once
// Transform: position, rotation and scale of a GameObject relative to its parent, with ordered children.
// World values are cached: every change of local values or of the parent marks this transform and its
// descendants stale, and the next world read recomputes what is stale from the parent chain down.
// Frame thread only (see PrepareConcurrentReads for jobs). Units: world units, degrees for Euler
// angles. Returned Transform pointers are valid for the current frame only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Object.h"

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform final : public Object {
public:
    GameObject& gameObject() const { return *_owner; }

    // ---- local state ----
    Vector3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(const Vector3& p);
    Quaternion LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 LocalScale() const { return _localScale; }
    void SetLocalScale(const Vector3& s);
    Vector3 LocalEulerAngles() const { return EulerAngles(_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }

    // ---- world state ----
    Vector3 Position() const {
        Refresh();
        return _worldPosition;
    }
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const {
        Refresh();
        return _worldRotation;
    }
    void SetRotation(const Quaternion& q);
    Vector3 EulerAnglesWorld() const { return EulerAngles(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
    Vector3 LossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 Forward() const { return Rotation() * axis::Forward; }
    Vector3 Right() const { return Rotation() * axis::Right; }
    Vector3 Up() const { return Rotation() * axis::Up; }
    void SetForward(const Vector3& forward) { SetRotation(LookRotation(forward)); }
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;

    // ---- operations ----
    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = axis::Up);
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const; // rotation only
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const; // rotation and scale
    Vector3 InverseTransformVector(const Vector3& v) const;

    // ---- hierarchy ----
    Transform* Parent() const { return _parent; }
    // Re-parents (null = scene root). worldPositionStays keeps the world placement; otherwise the local
    // values are kept. Setting a descendant as parent is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    std::size_t ChildCount() const { return _children.size(); }
    Transform* GetChild(std::size_t index) const {
        return index < _children.size() ? _children[index] : nullptr;
    }
    const std::vector<Transform*>& Children() const { return _children; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    bool IsChildOf(const Transform& ancestor) const; // true for itself too
    // Descendant by a "A/B/C" path of names, or null.
    Transform* Find(std::string_view path) const;

    // Changes on every change of this transform's or an ancestor's placement or parent (physics sync).
    // O(1) once the world values are up to date (it is cached with them); frame thread only.
    std::uint64_t HierarchyVersion() const {
        Refresh();
        return _hierarchyVersion;
    }

    // Brings the cached world values of this transform and its ancestors up to date, so that worker
    // threads may read them (world position, rotation, scale, both matrices) until the next change.
    // World reads elsewhere refresh the caches themselves, which only the frame thread may do.
    void PrepareConcurrentReads() const;

private:
    friend class GameObject;
    friend class Scene;
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    // A change of local values or parent: a new version, world values stale here and below.
    void Touch() {
        _version = ++s_versionCounter;
        Invalidate();
    }
    void Invalidate();
    // The world values of a transform read every frame are rarely stale: the check is inline.
    void Refresh() const {
        if (_stale) RefreshWorld();
    }
    void RefreshWorld() const;
    const Matrix4x4& CachedLocalToWorld() const {
        Refresh();
        return _localToWorld;
    }
    const Matrix4x4& CachedWorldToLocal() const;
    void DetachFromParent();

    GameObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition{0};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1};
    std::uint64_t _version = 0;
    static inline std::uint64_t s_versionCounter = 0;
    // World values, valid while not stale. A stale transform has only stale descendants.
    mutable Matrix4x4 _localToWorld{1};
    mutable Matrix4x4 _worldToLocal{1};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
    mutable Vector3 _worldPosition{0};
    mutable Vector3 _lossyScale{1};
    mutable std::uint64_t _hierarchyVersion = 0; // the highest _version from here up to the root
    mutable bool _stale = true;
    mutable bool _inverseStale = true;
};

} // namespace engine
