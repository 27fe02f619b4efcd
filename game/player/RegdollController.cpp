/*
 * Passes one push or one kinematic switch on to every listed body, skipping handles that resolve
 * to nothing.
 */
#include "game/player/RegdollController.h"

void RegdollController::AddForce(const engine::Vector3& force, engine::ForceMode mode) {
    for (const auto& body : _bodies)
        if (engine::Rigidbody* b = body.Get()) b->AddForce(force, mode);
}

void RegdollController::SetKinematic(bool kinematic) {
    for (const auto& body : _bodies)
        if (engine::Rigidbody* b = body.Get()) b->SetIsKinematic(kinematic);
}
