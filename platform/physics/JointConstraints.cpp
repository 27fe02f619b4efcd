// The solver's constraint for each kind of joint.
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>

#include "platform/physics/CharacterJoint.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {

std::unique_ptr<btTypedConstraint> MakeCharacterConstraint(const CharacterJoint& joint, btRigidBody& a,
                                                           btRigidBody& b, const btTransform& inA,
                                                           const btTransform& inB) {
    if (joint.Kind() == CharacterJointKind::Hinge) {
        auto hinge = std::make_unique<btHingeConstraint>(a, b, inA, inB);
        // The solver's hinge angle is the turn of a (this object) relative to b about the axis.
        hinge->setLimit(joint.LowLimit() * Deg2Rad, joint.HighLimit() * Deg2Rad);
        return hinge;
    }
    auto cone = std::make_unique<btConeTwistConstraint>(a, b, inA, inB);
    // The solver's swing 1 turns about the frame's z, swing 2 about its y (the swing axis).
    cone->setLimit(joint.Swing2Limit() * Deg2Rad, joint.Swing1Limit() * Deg2Rad,
                   joint.TwistLimit() * Deg2Rad);
    return cone;
}

} // namespace

std::unique_ptr<btTypedConstraint> MakeConstraint(const Joint& joint, btRigidBody& a, btRigidBody* b,
                                                  const btTransform& inA, const btTransform& inB) {
    btRigidBody& other = b ? *b : btTypedConstraint::getFixedBody();
    if (const auto* character = dynamic_cast<const CharacterJoint*>(&joint))
        return MakeCharacterConstraint(*character, a, other, inA, inB);
    return std::make_unique<btFixedConstraint>(a, other, inA, inB);
}

} // namespace engine::physics_detail
