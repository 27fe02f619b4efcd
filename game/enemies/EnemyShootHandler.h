#pragma once
// EnemyShootHandler: an enemy's trigger finger. StartShoot waits a preparation time (game time), then
// fires one bullet or starts the gun's automatic fire, unless the enemy has been killed meanwhile;
// StopShoot cancels a pending start and stops automatic fire. Only the latest pending start is kept:
// a new StartShoot cancels the one before. Frame thread only.
#include <memory>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

class EnemyKilledDetector;
class Gun;
namespace TazuLabs {
class TazuTimer;
}

class EnemyShootHandler : public engine::Component {
public:
    engine::Event<> ShootEvent; // relays the gun's

    // After `duration` seconds: one shot (isSingleShoot, flagged isPlayerBullet) or automatic fire of
    // ordinary bullets.
    void StartShoot(bool isSingleShoot, float duration, bool isPlayerBullet);
    // isWithAnimation has no effect.
    void StopShoot(bool isWithAnimation);
    bool IsShooting() const;
    // False for an enemy that carries no gun (it never fires).
    bool HasGun() const;
    // A StartShoot is waiting for its preparation time.
    bool IsPreparing() const;

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnGunShoot() { ShootEvent.Raise(); }
    void CancelPendingStart();

    engine::Handle<Gun> _gun;
    engine::Handle<EnemyKilledDetector> _killedDetector;
    std::shared_ptr<TazuLabs::TazuTimer> _delayBeforeShoot;
};
