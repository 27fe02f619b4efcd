#pragma once
// Collider components: the shapes of physics. A collider belongs to the rigid body on its object or
// on its nearest ancestor (moving with it); without such a body it is static level geometry. A
// trigger collider generates no contacts: it reports objects entering and leaving it. Colliders
// take part while they are enabled and their object is active; they scale with their object's lossy
// scale. Frame thread only.
#include <cstdint>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct ColliderState;
}

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    // Offset of the shape's centre from the object's origin, in the object's local space.
    Vector3 Center() const { return _center; }
    void SetCenter(const Vector3& center);

    // The body this collider moves with (on its object or nearest ancestor), or null for static
    // geometry. Valid for the current frame.
    Rigidbody* AttachedRigidbody() const;

    // The point on (or inside) this collider nearest to `point`, in world space; the point itself when
    // it lies inside. Uses the collider's current transform.
    Vector3 ClosestPoint(const Vector3& point) const;

    // World-space bounding box of the shape (min, max), from the current transform.
    void GetWorldBounds(Vector3& min, Vector3& max) const;
    // Appends the shape's surface as world-space triangles (three indices per triangle, outward
    // facing: the cross product (b - a) x (c - a) points out of the shape). Round shapes are
    // approximated by their bounding box. Used by the navigation bake.
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- internal (physics world) ----
    physics_detail::ColliderState* State() const { return _state; }

protected:
    // Listed in the scene, so that what reads every collider (tools) need not scan every component.
    Collider() { ListInScene<Collider>(); }
    // Call after changing shape parameters.
    void ShapeChanged();
    // Local-space box of the unscaled shape around Center() (half extents).
    virtual Vector3 LocalHalfExtents() const = 0;

private:
    friend class PhysicsWorld;
    bool _isTrigger = false;
    Vector3 _center{0};
    physics_detail::ColliderState* _state = nullptr;
    PhysicsWorld* _world = nullptr;
};

// A box of Size() (full edge lengths, local space) around the centre.
class BoxCollider final : public Collider {
public:
    Vector3 Size() const { return _size; }
    void SetSize(const Vector3& size);
    void VisitFields(FieldVisitor& v) override;

protected:
    Vector3 LocalHalfExtents() const override { return _size * 0.5f; }

private:
    Vector3 _size{1};
};

// A sphere; the radius scales with the largest axis of the lossy scale.
class SphereCollider final : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    void VisitFields(FieldVisitor& v) override;

protected:
    Vector3 LocalHalfExtents() const override { return Vector3(_radius); }

private:
    float _radius = 0.5f;
};

// A capsule along a local axis (Direction(): 0 = x, 1 = y, 2 = z). Height is the full length
// including both caps (at least 2 × radius).
class CapsuleCollider final : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    int Direction() const { return _direction; }
    void SetDirection(int axis);
    void VisitFields(FieldVisitor& v) override;

protected:
    Vector3 LocalHalfExtents() const override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

// A triangle mesh in the object's local space. Static level geometry only: a mesh collider under a
// rigid body is refused with an error (it takes no part in the simulation).
class MeshCollider final : public Collider {
public:
    // Vertices in local space; three indices per triangle. A malformed mesh (index out of range,
    // count not a multiple of three) is refused with an error and leaves the collider empty.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    const std::vector<Vector3>& Vertices() const { return _vertices; }
    const std::vector<int>& Triangles() const { return _triangles; }
    bool HasValidMesh() const;
    void VisitFields(FieldVisitor& v) override;

protected:
    Vector3 LocalHalfExtents() const override;

private:
    std::vector<Vector3> _vertices;
    std::vector<int> _triangles;
};

} // namespace engine
