#pragma once
// Gun: fires bullets straight along its muzzle's forward axis, one at a time (Shoot) or automatically
// at a fixed interval (AutoShoot .. StopAutoShoot), only while the game is in play. Not ready until the
// end of its first frame, when it makes its automatic-fire timer (so ShootConfigSetter has set the
// interval by then). Frame thread only.
#include <memory>

#include "platform/assets/Prefab.h"
#include "platform/core/Event.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Component.h"

class GameManager;
namespace TazuLabs {
class TazuTimer;
}

class Gun : public engine::Component {
public:
    engine::Event<> ShootEvent; // after every bullet fired

    // One bullet now (nothing while the game is not started or without a muzzle).
    void Shoot(bool isPlayerBullet);
    // In play: one shot at once, then one per interval until stopped.
    void AutoShoot(bool isPlayerBullet);
    void StopAutoShoot();
    // units/s
    void SetBulletSpeed(float bulletSpeed) { _bulletSpeed = bulletSpeed; }
    // Seconds; reaches the timer only when set before the end of the first frame.
    void SetShootInterval(float shootInterval) { _autoShootInterval = shootInterval; }
    float BulletSpeed() const { return _bulletSpeed; }
    float ShootInterval() const { return _autoShootInterval; }
    bool IsAutoShooting() const;
    // The timer exists (end of the first frame has passed).
    bool IsReady() const { return _autoShootTimer != nullptr; }

    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Coroutine InitAtEndOfFrame();

    engine::AssetRef<engine::Prefab> _bulletPrefab;
    engine::Handle<engine::Transform> _bulletSpawnPoint;
    float _bulletSpeed = 10;
    float _bulletLifeTime = 5;
    float _autoShootInterval = 1;
    engine::Handle<engine::ParticleSystem> _muzzleFlash;
    std::shared_ptr<TazuLabs::TazuTimer> _autoShootTimer;
    engine::Handle<GameManager> _gameManager;
};
