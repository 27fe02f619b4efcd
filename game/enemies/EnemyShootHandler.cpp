#include "game/enemies/EnemyShootHandler.h"

#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/Gun.h"
#include "library/timers/TazuTimer.h"
#include "platform/scene/GameObject.h"

void EnemyShootHandler::Awake() {
    if (Gun* gun = _gun.Get()) gun->ShootEvent.Subscribe(this, &EnemyShootHandler::OnGunShoot);
}

void EnemyShootHandler::OnDestroy() {
    if (Gun* gun = _gun.Get()) gun->ShootEvent.Unsubscribe(this, &EnemyShootHandler::OnGunShoot);
    CancelPendingStart();
}

void EnemyShootHandler::CancelPendingStart() {
    if (_delayBeforeShoot) _delayBeforeShoot->Pause();
}

void EnemyShootHandler::StartShoot(bool isSingleShoot, float duration, bool isPlayerBullet) {
    // An earlier start still pending would otherwise fire too: a grab during the preparation would
    // then start automatic fire in the player's hands, and the grab's stop after the first shot
    // would cancel the player's bullet instead.
    CancelPendingStart();
    _delayBeforeShoot = TazuLabs::TazuTimer::DelayedCallback(duration, [this, isSingleShoot, isPlayerBullet] {
        const EnemyKilledDetector* detector = _killedDetector.Get();
        if (detector && detector->IsKilled()) return;
        Gun* gun = _gun.Get();
        if (!gun) return;
        if (isSingleShoot)
            gun->Shoot(isPlayerBullet);
        else
            gun->AutoShoot(false);
    });
    _delayBeforeShoot->SetOwner(this);
}

void EnemyShootHandler::StopShoot(bool /*isWithAnimation*/) {
    CancelPendingStart();
    if (Gun* gun = _gun.Get()) gun->StopAutoShoot();
}

bool EnemyShootHandler::IsShooting() const {
    const Gun* gun = _gun.Get();
    return gun && gun->IsAutoShooting();
}

bool EnemyShootHandler::HasGun() const {
    return _gun.Get() != nullptr;
}

bool EnemyShootHandler::IsPreparing() const {
    return _delayBeforeShoot && _delayBeforeShoot->IsStarted() && !_delayBeforeShoot->IsCompleted();
}

void EnemyShootHandler::VisitFields(engine::FieldVisitor& v) {
    v.Field("_gun", _gun);
    v.Field("_killedDetector", _killedDetector);
}
