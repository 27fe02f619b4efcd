#pragma once
// QuadraticDrag: air drag growing with the square of the speed, applied every physics step as a
// mass-independent acceleration of -quadraticDrag * |v|^2 along the velocity. Frame thread only.
#include "platform/scene/Component.h"

namespace engine {
class Rigidbody;
}

class QuadraticDrag : public engine::Component {
public:
    float quadraticDrag = 0.5f; // 1/unit

    // The acceleration the drag adds for a velocity (zero when |v| <= 1e-5), units/s².
    static engine::Vector3 DragAcceleration(const engine::Vector3& velocity, float coefficient);

    void Start() override;
    void FixedUpdate() override;
    void VisitFields(engine::FieldVisitor& v) override { v.Field("quadraticDrag", quadraticDrag); }

private:
    engine::Handle<engine::Rigidbody> rb;
};
