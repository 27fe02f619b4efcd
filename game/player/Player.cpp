#include "game/player/Player.h"

#include "game/flow/GroupResetter.h"
#include "game/player/HealthController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

void Player::Awake() {
    if (HealthController* health = _healthController.Get())
        health->DeathEvent.Subscribe(this, &Player::OnDeath);
    _body = GetComponent<engine::Rigidbody>();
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
    v.Field("_healthController", _healthController);
    v.Field("_groupResetter", _groupResetter);
}
