#pragma once
// EnemyAnimationController: an enemy's gun arm and held pose. The "Shooting" layer rises to 1 over
// 0.5 s when a chase starts and falls back over 0.5 s when it stops (from wherever it is); every shot
// fires "Shoot" and, while held, lowers the gun over 1 s; a grab sets "IsCaught", drops the gun at once
// and raises it again over 1.3 s; the end of the stun clears "IsCaught". Frame thread only.
#include "game/player/AnimationController.h"
#include "platform/tween/Tween.h"

class Catchable;
class EnemyChasingController;
class EnemyKilledDetector;
class EnemyShootHandler;
class EnemyStunHandler;

class EnemyAnimationController : public AnimationController {
public:
    static int IsCaughtParameterId(); // bool "IsCaught"
    static int ShootParameterId();    // trigger "Shoot"

    // Moves the "Shooting" layer to `weight` over `duration` seconds (at once when <= 0.001).
    void PrepareToShoot(float duration, float weight);
    int ShootingLayerIndex() const { return _shootingLayerIndex; }

    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnChasingStarted() { PrepareToShoot(0.5f, 1); }
    void OnChasingStopped() { PrepareToShoot(0.5f, 0); }
    void OnShoot();
    void OnCaught();
    void OnStunFinished();
    void OnKilled() {}

    engine::Handle<EnemyKilledDetector> _killedDetector;
    engine::Handle<Catchable> _catchable;
    engine::Handle<EnemyStunHandler> _enemyStunHandler;
    engine::Handle<EnemyShootHandler> _enemyShootHandler;
    engine::Handle<EnemyChasingController> _chasingController;
    engine::Tween _layerWeightTweener;
    int _shootingLayerIndex = -1;
};

// EnemyCameraShaker: an impact death of its enemy shakes the camera once (middle trauma); a death by
// bullet does not. Frame thread only.
class ShakeableTransform;

class EnemyCameraShaker : public engine::Component {
public:
    void OnKilled();
    void Awake() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<EnemyKilledDetector> _killedDetector;
    engine::Handle<ShakeableTransform> _shakeableTransform;
};
