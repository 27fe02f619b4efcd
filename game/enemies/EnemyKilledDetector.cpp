#include "game/enemies/EnemyKilledDetector.h"

#include "game/enemies/Bullet.h"
#include "game/enemies/BulletHitHandler.h"
#include "game/enemies/Catchable.h"
#include "platform/scene/GameObject.h"

void EnemyKilledDetector::Awake() {
    if (BulletHitHandler* hits = _bulletHitHandler.Get())
        hits->BulletHitEvent.Subscribe(this, &EnemyKilledDetector::OnBulletHit);
}

void EnemyKilledDetector::OnDestroy() {
    if (BulletHitHandler* hits = _bulletHitHandler.Get())
        hits->BulletHitEvent.Unsubscribe(this, &EnemyKilledDetector::OnBulletHit);
}

void EnemyKilledDetector::OnKill(EnemyKillReason reason) {
    if (_isKilled) return;
    _isKilled = true;
    _killReason = reason;
    KilledEvent.Raise();
}

void EnemyKilledDetector::OnBulletHit(Bullet& bullet, const std::string& /*tag*/) {
    if (!bullet.IsPlayerBullet() || _isKilled) return;
    OnKill(EnemyKillReason::Bullet);
}

bool EnemyKilledDetector::IsKiller(const engine::GameObject& other) {
    return other.CompareTag("Wall") || other.CompareTag("Enemy");
}

bool EnemyKilledDetector::Qualifies(const engine::GameObject& other) const {
    const Catchable* own = _catchable.Get();
    if (own && own->IsThrown() && IsKiller(other)) return true;
    const Catchable* theirs = other.GetComponent<Catchable>();
    return theirs && theirs->IsThrown();
}

void EnemyKilledDetector::OnCollisionEnter(const engine::Collision& collision) {
    OnImpact(collision);
}

void EnemyKilledDetector::OnImpact(const engine::Collision& collision) {
    if (_isKilled || !collision.gameObject || !Qualifies(*collision.gameObject)) return;
    if (!IsEnoughSpeedToKill(engine::Magnitude(collision.impulse))) return;
    // Two enemies of one contact die together. The death destroys this enemy, which (with its
    // components) reads as absent from then on, and the physics says nothing more about a contact one
    // of whose parties is gone: the other is judged before and told after. The impulse is the same.
    EnemyKilledDetector* other = collision.gameObject->GetComponent<EnemyKilledDetector>();
    const bool together = other && other != this && !other->_isKilled && other->Qualifies(gameObject());
    OnKill(EnemyKillReason::HitWall);
    if (together && !other->_isKilled) other->OnKill(EnemyKillReason::HitWall);
}

void EnemyKilledDetector::VisitFields(engine::FieldVisitor& v) {
    v.Field("_catchable", _catchable);
    v.Field("_bulletHitHandler", _bulletHitHandler);
}
