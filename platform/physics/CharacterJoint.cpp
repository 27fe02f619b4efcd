/*
 * Keeps the shape of a ragdoll joint (kind, axes and limits) and turns the axes into the frame the
 * solver needs. The setters store their values and call Reshaped(), which marks a registered joint
 * for an update.
 */
#include "platform/physics/CharacterJoint.h"

#include <algorithm>

namespace engine {

void CharacterJoint::SetKind(CharacterJointKind kind) {
    _kind = kind;
    Reshaped();
}

void CharacterJoint::SetAxis(const Vector3& axis) {
    _axis = axis;
    Reshaped();
}

void CharacterJoint::SetSwingAxis(const Vector3& axis) {
    _swingAxis = axis;
    Reshaped();
}

void CharacterJoint::SetConeLimits(float twist, float swing1, float swing2) {
    _twistLimit = twist;
    _swing1Limit = swing1;
    _swing2Limit = swing2;
    ClampLimits();
    Reshaped();
}

void CharacterJoint::SetHingeLimits(float low, float high) {
    _lowLimit = low;
    _highLimit = high;
    ClampLimits();
    Reshaped();
}

void CharacterJoint::ClampLimits() {
    _twistLimit = std::clamp(_twistLimit, 0.0f, 180.0f);
    _swing1Limit = std::clamp(_swing1Limit, 0.0f, 180.0f);
    _swing2Limit = std::clamp(_swing2Limit, 0.0f, 180.0f);
    _lowLimit = std::clamp(_lowLimit, -180.0f, 180.0f);
    // The low limit wins when the two cross: low 50 with high 20 gives 50 and 50, a locked hinge.
    _highLimit = std::clamp(_highLimit, _lowLimit, 180.0f);
}

Quaternion CharacterJoint::LocalFrame() const {
    Vector3 main = Normalized(_axis);
    if (SqrMagnitude(main) == 0) main = axis::Right;
    // Removes the part of the swing axis along the main axis, leaving the two at right angles.
    Vector3 swing = Normalized(_swingAxis - main * Dot(_swingAxis, main));
    // A swing axis that is zero or parallel to the main axis leaves nothing, so a perpendicular is
    // made from up, or from right when the main axis is within about 26 degrees of vertical.
    if (SqrMagnitude(swing) == 0)
        swing = Normalized(Cross(main, std::fabs(main.y) < 0.9f ? axis::Up : axis::Right));
    // Columns of the frame: a cone twists about its x, a hinge turns about its z.
    const glm::mat3 basis = _kind == CharacterJointKind::Cone ? glm::mat3(main, swing, Cross(main, swing))
                                                              : glm::mat3(swing, Cross(main, swing), main);
    return glm::normalize(glm::quat_cast(basis));
}

void CharacterJoint::OnEnable() {
    Joint::OnEnable();
    // The pose the bodies are in now (a template's authored pose) is the one the limits count from.
    CaptureRestPose();
}

void CharacterJoint::VisitFields(FieldVisitor& v) {
    Joint::VisitFields(v);
    v.Field("kind", _kind);
    v.Field("axis", _axis);
    v.Field("swingAxis", _swingAxis);
    v.Field("twistLimit", _twistLimit, Between(0, 180));
    v.Field("swing1Limit", _swing1Limit, Between(0, 180));
    v.Field("swing2Limit", _swing2Limit, Between(0, 180));
    v.Field("lowLimit", _lowLimit, Between(-180, 180));
    v.Field("highLimit", _highLimit, Between(-180, 180));
    // Visited values bypass the setters, so the limits are put in range and order again.
    ClampLimits();
}

} // namespace engine
