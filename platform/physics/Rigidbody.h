#pragma once
// Rigidbody: makes its object (and the colliders on it and its descendants that have no nearer body)
// move under physics. While it exists and its object is active the body simulates; the object's
// transform follows the body after every step, and placing the transform by code teleports the
// body at the next step. Frame thread only.
//
// Mass 0 is a valid, tiny mass (1e-7 kg), never static. Drag damps velocity each step by
// v *= max(0, 1 - drag * dt) (angular drag likewise for the angular velocity). A kinematic body is
// moved only by code (MovePosition/MoveRotation or its transform) and pushes dynamic bodies.
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace engine {

template <> struct EnumNames<CollisionDetectionMode> {
    static constexpr std::array<EnumEntry, 2> entries{{{0, "Discrete"}, {1, "Continuous"}}};
};

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
}

class Rigidbody final : public Component {
public:
    static constexpr float MinimumMass = 1e-7f;

    ~Rigidbody() override;

    // kg; values at or below 0 become MinimumMass.
    float Mass() const { return _mass; }
    void SetMass(float mass);
    float Drag() const { return _drag; }
    void SetDrag(float drag); // 1/s, >= 0
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    CollisionDetectionMode CollisionDetection() const { return _collisionDetection; }
    void SetCollisionDetection(CollisionDetectionMode mode);
    RigidbodyConstraints Constraints() const { return _constraints; }
    // Freezing an axis also zeroes the current velocity along it.
    void SetConstraints(RigidbodyConstraints constraints);

    // m/s, world space. Setting it on a kinematic body has no effect.
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    // rad/s, world space.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& velocity);

    // The body's placement (its object's world origin and rotation). Setting teleports at once
    // (the transform moves too); velocity is kept.
    Vector3 Position() const;
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    // Moves the body to the target during the next step: a kinematic body travels there (pushing
    // what is in the way, with the matching velocity), a dynamic one is placed there.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    // Adds a force in the given mode (see ForceMode); nothing on kinematic bodies. Constraints apply.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    // Torque in N·m (or angular acceleration, impulse, velocity change by mode), world space.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- internal (physics world) ----
    physics_detail::BodyState* State() const { return _state; }

private:
    friend class PhysicsWorld;
    void PropertiesChanged();

    float _mass = 1;
    float _drag = 0;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    CollisionDetectionMode _collisionDetection = CollisionDetectionMode::Discrete;
    // Kept while the body is not in a world (before OnEnable, after OnDisable).
    Vector3 _velocity{0};
    Vector3 _angularVelocity{0};
    physics_detail::BodyState* _state = nullptr;
    PhysicsWorld* _world = nullptr;
};

} // namespace engine
