/*
 * Connects the player's parts through events. Bullet hits arrive with the tag of the collider they
 * struck, and that tag decides between real damage and a shield flash. Damage goes to the health
 * component, whose death report comes back through OnDeath and is passed on to the rest of the
 * game. The getters return null when a part is not set, so callers have to check.
 */
#include "game/player/Player.h"

#include "game/enemies/Bullet.h"
#include "game/enemies/BulletHitHandler.h"
#include "game/enemies/DamageInfo.h"
#include "game/flow/GroupResetter.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/HealthController.h"
#include "game/presentation/RendererHighlighter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

void Player::Awake() {
    if (HealthController* health = _healthController.Get())
        health->DeathEvent.Subscribe(this, &Player::OnDeath);
    if (BulletHitHandler* hits = _bulletHitHandler.Get())
        hits->BulletHitEvent.Subscribe(this, &Player::OnBulletHit);
    _body = engine::Handle(GetComponent<engine::Rigidbody>());
}

GroupResetter* Player::GetGroupResetter() const {
    return _groupResetter.Get();
}
HealthController* Player::GetHealthController() const {
    return _healthController.Get();
}
engine::Rigidbody* Player::Body() const {
    return _body.Get();
}

CatchAndThrowController* Player::GetCatchAndThrowController() const {
    return _catchAndThrowController.Get();
}

// Hits with a tag other than these two are ignored.
void Player::OnBulletHit(Bullet& bullet, const std::string& hitPartTag) {
    if (hitPartTag == "Player") {
        TakeHit(bullet);
    } else if (hitPartTag == "CaughtObjectPlaceholder") {
        // The held enemy took the bullet: no damage, the shield flashes.
        const CatchAndThrowController* catcher = _catchAndThrowController.Get();
        if (RendererHighlighter* shield = catcher ? catcher->CaughtObjectHighlighter() : nullptr)
            shield->Highlight();
    }
}

void Player::TakeHit(Bullet& bullet) {
    const DamageInfo* damage = bullet.GetComponentInParent<DamageInfo>();
    // A lethal hit raises DeathEvent from inside this call, so its listeners run before the flash
    // and the push below. A bullet without DamageInfo costs no health but still flashes and
    // pushes.
    if (HealthController* health = _healthController.Get(); health && damage)
        health->TakeDamage(damage->DamageAmount());
    if (RendererHighlighter* highlighter = _highlighter.Get()) highlighter->Highlight();
    if (engine::Rigidbody* body = _body.Get()) {
        engine::Vector3 push = bullet.transform().Position() - transform().Position();
        // Flattened before normalizing, so the impulse has the same strength at any height or
        // distance: an offset of (3, 1, 4) becomes (3, 0, 4) and then (0.6, 0, 0.8).
        push.y = 0;
        body->AddForce(engine::Normalized(push), engine::ForceMode::Impulse);
    }
}

void Player::OnDeath() {
    DeathEvent.Raise();
}

bool Player::IsDead() const {
    const HealthController* health = _healthController.Get();
    return health && health->IsDead();
}

engine::Vector3 Player::Velocity() const {
    const engine::Rigidbody* body = _body.Get();
    return body ? body->Velocity() : engine::Vector3(0);
}

void Player::VisitFields(engine::FieldVisitor& v) {
    v.Field("_catchAndThrowController", _catchAndThrowController);
    v.Field("_healthController", _healthController);
    v.Field("_groupResetter", _groupResetter);
    v.Field("_highlighter", _highlighter);
    v.Field("_bulletHitHandler", _bulletHitHandler);
}
