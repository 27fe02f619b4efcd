/*
 * Narrows contact starts down to the player's solid colliders touching an enemy that is not
 * stunned.
 */
#include "game/enemies/WithPlayerCollisionDetector.h"

#include "game/enemies/EnemyStunHandler.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

void WithPlayerCollisionDetector::OnCollisionEnter(const engine::Collision& collision) {
    const engine::Collider* other = collision.collider;
    if (!other || other->IsTrigger() || !other->gameObject().CompareTag("Player")) return;
    // An unset stun handler counts as not stunned, so the event is still raised.
    if (const EnemyStunHandler* stun = _stunHandler.Get(); stun && stun->IsStunned()) return;
    ColidedWithPlayerEvent.Raise(other->transform().Position());
}

void WithPlayerCollisionDetector::VisitFields(engine::FieldVisitor& v) {
    v.Field("_stunHandler", _stunHandler);
}
