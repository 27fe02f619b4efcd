#pragma once
// FixedJoint: welds the rigid body on its object to ConnectedBody() (or to the world when that is
// null), keeping their relative placement. The connected bodies do not collide with each other.
// The joint exists while the component is enabled and active and both bodies exist; destroying the
// component (or its object, or either body) removes it. Frame thread only.
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct JointState;
}

class FixedJoint final : public Component {
public:
    ~FixedJoint() override;

    Rigidbody* ConnectedBody() const { return _connectedBody.Get(); }
    void SetConnectedBody(Rigidbody* body);
    // Weld point in this object's local space.
    Vector3 Anchor() const { return _anchor; }
    void SetAnchor(const Vector3& anchor);
    // Weld point in the connected body's object space (world space without a connected body).
    // While AutoConfigureConnectedAnchor() is true (the default) it is computed when the joint is
    // built so that both anchors coincide and neither body jumps; set the flag false to use the value
    // given here (the bodies are then pulled together).
    Vector3 ConnectedAnchor() const { return _connectedAnchor; }
    void SetConnectedAnchor(const Vector3& anchor);
    bool AutoConfigureConnectedAnchor() const { return _autoConfigure; }
    void SetAutoConfigureConnectedAnchor(bool automatic);

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // ---- internal (physics world) ----
    physics_detail::JointState* State() const { return _state; }

private:
    friend class PhysicsWorld;
    void Changed();

    Handle<Rigidbody> _connectedBody;
    Vector3 _anchor{0};
    Vector3 _connectedAnchor{0};
    bool _autoConfigure = true;
    physics_detail::JointState* _state = nullptr;
    PhysicsWorld* _world = nullptr;
};

} // namespace engine
