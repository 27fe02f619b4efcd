/*
 * Spawns bullets at the muzzle, gives them their speed and schedules their removal. Shoot does the
 * firing for both modes: AutoShoot calls it once directly, and after that the timer's callback
 * calls it at every step. The timer is created by a coroutine at the end of the first frame, so
 * each other use of it checks for null.
 */
#include "game/enemies/Gun.h"

#include "game/enemies/Bullet.h"
#include "game/flow/GameManager.h"
#include "library/timers/TazuTimer.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

void Gun::Start() {
    StartCoroutine(InitAtEndOfFrame());
}

engine::Coroutine Gun::InitAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    _gameManager = engine::Handle(GameManager::Instance());
    _autoShootTimer = TazuLabs::TazuTimer::Create(_autoShootInterval, 0, -1, false, 0);
    _autoShootTimer->SetOwner(this).OnRepeatStepComplete([this] { Shoot(false); });
}

void Gun::OnDestroy() {
    // The callback captures a raw this, so the timer must not keep firing after the gun is gone.
    if (_autoShootTimer) _autoShootTimer->Pause();
}

bool Gun::IsAutoShooting() const {
    return _autoShootTimer && _autoShootTimer->IsStarted();
}

void Gun::Shoot(bool isPlayerBullet) {
    const engine::Transform* muzzle = _bulletSpawnPoint.Get();
    if (!IsGameStarted(_gameManager) || !muzzle || !_bulletPrefab) return;
    if (engine::ParticleSystem* flash = _muzzleFlash.Get()) flash->Play();
    // The bullet spawns unrotated; its flight direction comes only from the velocity set below.
    engine::GameObject& bullet =
        engine::Instantiate(scene(), *_bulletPrefab, muzzle->Position(), engine::QuaternionIdentity());
    if (auto* b = bullet.GetComponent<Bullet>()) b->SetIsPlayerBullet(isPlayerBullet);
    if (auto* body = bullet.GetComponent<engine::Rigidbody>())
        body->SetVelocity(muzzle->Forward() * _bulletSpeed);
    // Lifetime also bounds range: 10 units/s for 5 s is about 50 units.
    scene().Destroy(&bullet, _bulletLifeTime);
    ShootEvent.Raise();
}

void Gun::AutoShoot(bool isPlayerBullet) {
    if (!IsGameStarted(_gameManager)) return;
    Shoot(isPlayerBullet);
    if (_autoShootTimer) _autoShootTimer->Restart();
}

void Gun::StopAutoShoot() {
    if (_autoShootTimer) _autoShootTimer->Reset();
}

void Gun::VisitFields(engine::FieldVisitor& v) {
    v.Field("_bulletPrefab", _bulletPrefab);
    v.Field("_bulletSpawnPoint", _bulletSpawnPoint);
    v.Field("_bulletSpeed", _bulletSpeed);
    v.Field("_bulletLifeTime", _bulletLifeTime);
    v.Field("_autoShootInterval", _autoShootInterval);
    v.Field("_muzzleFlash", _muzzleFlash);
}
