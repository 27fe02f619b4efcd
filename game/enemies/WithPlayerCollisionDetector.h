#pragma once
// WithPlayerCollisionDetector: reports when the player bumps into this enemy. A contact that begins
// with a solid collider whose object is tagged "Player" raises ColidedWithPlayerEvent with the
// player's world position, unless the enemy is stunned (a thrown enemy that lands on the player does
// not count). Called from the physics step's contact callbacks, frame thread.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class EnemyStunHandler;

class WithPlayerCollisionDetector : public engine::Component {
public:
    engine::Event<engine::Vector3> ColidedWithPlayerEvent;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<EnemyStunHandler> _stunHandler;
};
