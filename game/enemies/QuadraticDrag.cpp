/*
 * Pushes the body against its motion in each physics step, and does nothing without a Rigidbody.
 */
#include "game/enemies/QuadraticDrag.h"

#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

engine::Vector3 QuadraticDrag::DragAcceleration(const engine::Vector3& velocity, float coefficient) {
    const float speed = engine::Magnitude(velocity);
    // Keeps the division below from a zero length at rest.
    if (speed <= 1e-5f) return engine::Vector3(0);
    // Speed 10 with coefficient 0.5 gives 50 units/s² against the motion.
    return -(velocity / speed) * (coefficient * speed * speed);
}

void QuadraticDrag::Start() {
    rb = engine::Handle(GetComponent<engine::Rigidbody>());
}

void QuadraticDrag::FixedUpdate() {
    if (engine::Rigidbody* body = rb.Get())
        body->AddForce(DragAcceleration(body->Velocity(), quadraticDrag), engine::ForceMode::Acceleration);
}
