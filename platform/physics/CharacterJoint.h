#pragma once
// CharacterJoint: a ragdoll joint with limits between the body on this object and ConnectedBody().
// Two kinds:
// - Cone (shoulders, hips, neck, spine): the body turns freely about the joint point within limits:
//   twisting about Axis() by at most TwistLimit() either way, swinging about SwingAxis() by at most
//   Swing1Limit() and about the axis at right angles to both by at most Swing2Limit().
// - Hinge (elbows, knees, wrists): the body turns only about Axis(), between LowLimit() and
//   HighLimit() (a zero range locks it).
// Angles in degrees, measured from the rest pose: where the two bodies sit relative to each other
// when the joint is enabled (so a ragdoll built from a template rests in the template's pose, whatever
// pose it is moved to afterwards); changing the kind, axes or limits keeps it, changing the connected
// body or the anchors takes the placement at the next step instead. Axes in this object's local space.
// Frame thread only.
#include "platform/physics/Joint.h"

namespace engine {

enum class CharacterJointKind { Cone, Hinge };

template <> struct EnumNames<CharacterJointKind> {
    static constexpr std::array<EnumEntry, 2> entries{{{0, "Cone"}, {1, "Hinge"}}};
};

class CharacterJoint final : public Joint {
public:
    CharacterJointKind Kind() const { return _kind; }
    void SetKind(CharacterJointKind kind);
    // Twist (cone) or hinge axis; need not be unit length (zero falls back to +x).
    Vector3 Axis() const { return _axis; }
    void SetAxis(const Vector3& axis);
    // The first swing axis (cone); its part along Axis() is ignored.
    Vector3 SwingAxis() const { return _swingAxis; }
    void SetSwingAxis(const Vector3& axis);

    // Cone limits, degrees 0..180 (twist 0..180 either way).
    float TwistLimit() const { return _twistLimit; }
    float Swing1Limit() const { return _swing1Limit; }
    float Swing2Limit() const { return _swing2Limit; }
    void SetConeLimits(float twist, float swing1, float swing2);
    // Hinge limits, degrees -180..180, low <= high.
    float LowLimit() const { return _lowLimit; }
    float HighLimit() const { return _highLimit; }
    void SetHingeLimits(float low, float high);

    // x = Axis() for a cone, z = Axis() for a hinge (the conventions of the solver's joints).
    Quaternion LocalFrame() const override;

    // Designer fields: Joint's, plus "kind" ("Cone" or "Hinge"), "axis", "swingAxis", "twistLimit",
    // "swing1Limit", "swing2Limit", "lowLimit", "highLimit".
    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;

private:
    void ClampLimits();

    CharacterJointKind _kind = CharacterJointKind::Cone;
    Vector3 _axis{1, 0, 0};
    Vector3 _swingAxis{0, 1, 0};
    float _twistLimit = 20;
    float _swing1Limit = 30;
    float _swing2Limit = 30;
    float _lowLimit = -30;
    float _highLimit = 30;
};

} // namespace engine
