/*
 * Ends a bullet on its first trigger contact or on a level load, and reports body part hits on the
 * way. The tag comes from the collider entered, but the handler is looked up on the object that
 * owns the rigidbody, so one handler can serve several colliders of a body.
 */
#include "game/enemies/Bullet.h"

#include "game/enemies/IBulletHitHandler.h"
#include "game/flow/LevelManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace {
bool IsBodyPartTag(const engine::Collider& c) {
    return c.CompareTag("Player") || c.CompareTag("Enemy") || c.CompareTag("CaughtObjectPlaceholder");
}
} // namespace

void Bullet::Awake() {
    // Bullets are scene roots: without this a shot still in flight would hit the reset player.
    if (LevelManager* levels = LevelManager::Instance())
        levels->LevelLoadedEvent.Subscribe(this, &Bullet::OnLevelLoaded);
}

void Bullet::OnDestroy() {
    if (LevelManager* levels = LevelManager::Instance())
        levels->LevelLoadedEvent.Unsubscribe(this, &Bullet::OnLevelLoaded);
}

void Bullet::OnLevelLoaded() {
    scene().Destroy(&gameObject());
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
    // Destroy leaves the object in place for a while, so a second collider can still get here;
    // without this check one bullet could report two hits.
    if (gameObject().IsDestroying()) return; // already spent in this step
    engine::Rigidbody* body = other.AttachedRigidbody();
    // Contacts without a rigidbody, a listed tag or a handler skip the report but still use up the
    // bullet.
    if (body && IsBodyPartTag(other))
        if (auto* handler = body->gameObject().GetComponent<IBulletHitHandler>())
            handler->OnBulletHit(*this, other.gameObject().Tag());
    scene().Destroy(&gameObject());
}

void Bullet::VisitFields(engine::FieldVisitor& v) {
    v.Field("_hitParticle", _hitParticle);
}
