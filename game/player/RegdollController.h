#pragma once
// RegdollController: the rigid bodies of one ragdoll, pushed or frozen all at once. Frame thread only.
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

class RegdollController : public engine::Component {
public:
    // Applies `force` in `mode` to every body (see engine::ForceMode for units).
    void AddForce(const engine::Vector3& force, engine::ForceMode mode);
    // Freezes (true) or frees every body: a frozen ragdoll keeps its pose and moves only with its
    // transforms (sinking into the floor).
    void SetKinematic(bool kinematic);
    const std::vector<engine::Handle<engine::Rigidbody>>& Bodies() const { return _bodies; }

    void VisitFields(engine::FieldVisitor& v) override { v.Field("_bodies", _bodies); }

private:
    std::vector<engine::Handle<engine::Rigidbody>> _bodies;
};
