/*
 * Switches a rigidbody between its saved settings and a weightless held state. Awake must run
 * before the first Throw, which would otherwise apply the field defaults. Without a body, Catch
 * and Throw still change the flags and raise their events.
 */
#include "game/enemies/Catchable.h"

#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

void Catchable::Awake() {
    if (const engine::Rigidbody* body = _body.Get()) {
        _mass = body->Mass();
        _drag = body->Drag();
        _constraints = body->Constraints();
        _useGravity = body->UseGravity();
    }
}

engine::Rigidbody* Catchable::Body() const {
    return _body.Get();
}

void Catchable::Catch() {
    if (engine::Rigidbody* body = _body.Get()) {
        body->SetMass(0);
        body->SetDrag(0);
        body->SetConstraints(engine::RigidbodyConstraints::None);
        body->SetUseGravity(false);
    }
    _isCaught = true;
    _isThrown = false;
    CaughtEvent.Raise();
}

void Catchable::Throw(engine::Vector3 direction, float force) {
    _isCaught = false;
    _isThrown = true;
    if (engine::Rigidbody* body = _body.Get()) {
        // The mass must be back before the impulse, whose speed change is force over mass: mass 2,
        // a unit direction and force 10 add 5 units per second.
        body->SetMass(_mass);
        body->SetDrag(_drag);
        body->SetConstraints(_constraints);
        body->SetUseGravity(_useGravity);
        body->AddForce(direction * force, engine::ForceMode::Impulse);
    }
    // Raised last, so handlers see the flags and body settings already updated.
    ThrowEvent.Raise();
}

void Catchable::Reset() {
    _isCaught = false;
    _isThrown = false;
}

void Catchable::VisitFields(engine::FieldVisitor& v) {
    v.Field("_body", _body);
    v.Field("_offset", _offset);
}
