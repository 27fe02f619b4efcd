#pragma once
// Joint: base of the joints that hold the rigid body on this object to ConnectedBody() (or to the
// world when that is null). The joint exists while the component is enabled and active and both
// bodies exist; destroying the component (or its object, or either body) removes it. The joined
// bodies do not collide with each other unless EnableCollision() is set. Frame thread only.
//
// Frames: the joint point is Anchor() in this object's local space. Where the two bodies sit
// relative to each other when the joint is built is its rest pose (see each joint for when that is).
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct JointState;
}

class Joint : public Component {
public:
    ~Joint() override;

    Rigidbody* ConnectedBody() const;
    void SetConnectedBody(Rigidbody* body);
    // Joint point in this object's local space.
    Vector3 Anchor() const { return _anchor; }
    void SetAnchor(const Vector3& anchor);
    // Joint point in the connected body's object space (world space without a connected body).
    // While AutoConfigureConnectedAnchor() is true (the default) it is computed when the joint is
    // built so that both anchors coincide and neither body jumps; set the flag false to use the value
    // given here (the bodies are then pulled together).
    Vector3 ConnectedAnchor() const { return _connectedAnchor; }
    void SetConnectedAnchor(const Vector3& anchor);
    bool AutoConfigureConnectedAnchor() const { return _autoConfigure; }
    void SetAutoConfigureConnectedAnchor(bool automatic);
    // Whether the two joined bodies collide with each other (default false).
    bool EnableCollision() const { return _enableCollision; }
    void SetEnableCollision(bool enable);

    // The joint's axes in this object's local space, as a rotation of the local axes (identity for
    // joints without axes). Used by the physics world when it builds the joint.
    virtual Quaternion LocalFrame() const { return QuaternionIdentity(); }

    // Designer fields: "connectedBody", "anchor", "connectedAnchor", "autoConfigureConnectedAnchor",
    // "enableCollision".
    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- internal (physics world) ----
    physics_detail::JointState* State() const { return _state; }

protected:
    Joint() = default;
    // Rebuilds the joint at the next step with the current placement as its rest pose.
    void Changed();
    // Rebuilds the joint at the next step keeping its rest pose (limits or axes changed).
    void Reshaped();
    // Takes the current placement of the two bodies as the rest pose now (before anything moves
    // them); the joint itself is built at the next step.
    void CaptureRestPose();

private:
    friend class PhysicsWorld;
    Handle<Rigidbody> _connectedBody;
    Vector3 _anchor{0};
    Vector3 _connectedAnchor{0};
    bool _autoConfigure = true;
    bool _enableCollision = false;
    physics_detail::JointState* _state = nullptr;
    PhysicsWorld* _world = nullptr;
};

} // namespace engine
