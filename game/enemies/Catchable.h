#pragma once
// Catchable: the grab-and-throw state of an enemy's body. A grab makes the body weightless and free
// (the player's joints carry it); a throw restores the settings the body had when this component was
// created and pushes it with an impulse. Caught -> Thrown -> Free again when the enemy's coordinator
// calls Reset at the end of the stun. Frame thread only.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace engine {
class Rigidbody;
}

class Catchable : public engine::Component {
public:
    engine::Event<> ThrowEvent;  // after Throw
    engine::Event<> CaughtEvent; // after Catch

    engine::Rigidbody* Body() const;
    // World-space offset of the enemy from the hold point while held, units.
    engine::Vector3 Offset() const { return _offset; }
    bool IsCaught() const { return _isCaught; }
    // Thrown and the stun not over yet.
    bool IsThrown() const { return _isThrown; }

    // Mass 0, drag 0, no constraints, no gravity; caught.
    void Catch();
    // Restores the saved body settings, then adds direction * force as an impulse (N·s).
    void Throw(engine::Vector3 direction, float force);
    // Neither caught nor thrown (the body keeps its settings).
    void Reset();

    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<engine::Rigidbody> _body;
    engine::Vector3 _offset{0};
    bool _isCaught = false;
    bool _isThrown = false;
    engine::RigidbodyConstraints _constraints = engine::RigidbodyConstraints::None;
    float _mass = 1;
    float _drag = 0;
    bool _useGravity = true;
};
